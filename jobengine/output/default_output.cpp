#include "jobengine/output/default_output.h"

#include <filesystem>

#include "common/files/whole_file.h"
#include "common/folder_names.h"
#include "common/text/name_helpers.h"
#include "common/files/path_rules.h"
#include "common/text/text_helpers.h"
#include "common/files/unique_names.h"
#include "common/text/windows_arguments.h"
#include "core/log/job_log.h"
#include "core/tools/tool_names.h"
#include "core/tools/tool_runner.h"
#include "core/startup/user_folders.h"
#include "jobengine/conversion/conversion.h"
#include "jobengine/paths/file_masks.h"
#include "jobengine/output/output_assembly.h"
#include "jobengine/output/print_helpers.h"

namespace zorv {
namespace {

namespace fs = std::filesystem;


std::string Now() { return SystemDateTimeText(std::chrono::system_clock::now()); }

// A main log row of the default output: the code, then the fields that follow the date.
void Row(const Process& rt, JobState& job, int code, const std::string& form, const std::string& info,
         const std::string& pages, const std::string& status, const std::string& temporaryFile) {
  const JobIdentity& id = job.identity;
  WriteLog(rt,
           JobLogRecord({std::to_string(code), Now(), id.UserName, form, info, pages, id.DocumentName, "", status,
                         id.MachineName, temporaryFile}),
           LogRecord);
}

std::string OwnerPassword(const Process& rt) { return Trim(rt.settings.text(S::DefaultOwnerPassword_Text)); }

// The first PDF of a tray's page folder, or none. The name that stands for
// no file is not a letterhead: taken as one, it was looked up in the job's
// working folder, where a file of that name would have been laid on the pages.
std::string TrayLetterhead(const std::string& mask) {
  std::string first = FindFirstFileByMask(mask);
  return first == kNoFileFound ? std::string() : first;
}

}  // namespace

std::string TrayFolderName(int jobTray) {
  if (jobTray == 3) return "Paper in Rear Tray";
  if (jobTray == 4) return "Paper in Manual Feed";
  if (jobTray >= 5 && jobTray <= 20) return "Paper in Tray " + std::to_string(jobTray);
  return "Paper in Front Tray";
}

bool LogNothingToProcess(const Process& rt, JobState& job, bool formNamed, bool recordTaken) {
  if (recordTaken) return job.PageHasNoDestination && !job.PageAlsoPrinted;
  if (!formNamed) return true;
  NextPrintArchiveName(rt, job);
  if (!job.PrintArchiveName.empty()) CopyFileOver(JobPdfPath(rt, job), job.PrintArchiveName);
  Row(rt, job, RecordNothingToProcess, job.CurrentForm + "/" + job.CurrentLanguage, "Nothing to process!",
      std::to_string(job.DocumentPageCount), "Nothing", job.PrintArchiveName);
  return false;
}

void DefaultOutput(const Process& rt, JobState& job) {
  JobIdentity& id = job.identity;
  const std::string jobPdf = JobPdfPath(rt, job);
  int pages = DumpDataPageCount(rt, job, jobPdf, OwnerPassword(rt));

  CompleteUserFolderTree(rt, id.VariablesOwner);
  const std::string userFolder = UserFolderPath(rt, id.VariablesOwner).value_or(std::string());
  // A complete tree may still have lost the folders written here.
  std::string trayError, copyError;
  const auto trayFolder = EnsureUserFolder(rt, id.VariablesOwner, names::OutputTray, trayError);
  const auto copyFolder = EnsureUserFolder(rt, id.VariablesOwner, names::TemporaryDocuments, copyError);
  id.JobTime = std::chrono::system_clock::now();
  const std::string tray = TrayFolderName(id.JobTray);
  WriteLog(rt, "Tray: " + std::to_string(id.JobTray) + " - " + tray, LogDebug4);

  const std::string outputTray = std::string(names::OutputTray) + "/" + std::string(names::OutputPdf);
  bool appended = false;
  if (!userFolder.empty() && trayFolder) {
    OutputRequest request;
    request.SourcePdf = jobPdf;
    request.TargetPath = JoinPath(userFolder, outputTray);
    request.FirstPageLetterhead = TrayLetterhead(JoinPath(userFolder, tray + "/Page 1/*.pdf"));
    request.FollowingPagesLetterhead = TrayLetterhead(JoinPath(userFolder, tray + "/Page 2 and up/*.pdf"));
    request.StoreMode = 1;
    request.AllowPrint = request.AllowCopy = request.AllowAdd = request.AllowChange = true;
    // The assembly's owner password is the default one too: the pages are those just counted.
    request.KnownSourcePages = pages;
    appended = ProcessSingle(rt, job, request);
  }

  // The copy's name is the title and the time; jobs ending in the same
  // second get a numbered name each instead of overwriting one another.
  const std::string copyStem = SafeFolderName(id.JobTitle + " " + SystemDateTimeText(id.JobTime));
  std::string copyName = copyStem + ".pdf";
  std::optional<std::string> copy;
  if (copyFolder) copy = CopyUnderUniqueName(jobPdf, *copyFolder, copyStem, ".pdf", copyError);
  if (!copy) {
    const std::string intended = copyFolder ? JoinPath(*copyFolder, copyName) : copyName;
    WriteLog(rt, " - Failed to create PDF document \"" + intended + "\" (" + copyError + ")", LogDebug1);
    Row(rt, job, RecordError, "ALL", copyName + " (" + copyError + ")", std::to_string(pages), "Error", "");
    return;
  }
  copyName = fs::path(*copy).filename().string();
  WriteLog(rt, " - PDF document created \"" + *copy + "\"", LogDebug1);
  Row(rt, job, RecordArchivePdf, "ALL", std::string(names::TemporaryDocuments) + "/" + copyName,
      std::to_string(pages), "Stored", "");
  if (!appended) {
    // The output tray was not written: say so instead of "Stored".
    Row(rt, job, RecordError, "ALL", trayFolder ? outputTray : outputTray + " (" + trayError + ")",
        std::to_string(pages), "Error", "");
    return;
  }
  // The assembly counted the tray's pages as it wrote them; reading a large
  // tray again would cost more than the job.
  pages = job.OutputPageCount > 0 ? job.OutputPageCount
                                  : DumpDataPageCount(rt, job, JoinPath(userFolder, outputTray), OwnerPassword(rt));
  Row(rt, job, RecordArchiveProgram, "ALL", outputTray, std::to_string(pages),
      "Stored (" + ToLower(id.JobOrientation) + ")", "");
}

void EndOfJob(const Process& rt, JobState& job) {
  std::error_code ec;
  fs::remove(JobPdfPath(rt, job), ec);
  RunTool(rt, job, tools::CommandShell,
          "/c del " + QuoteWindowsArgument(JoinPath(job.folders.PortTempFolder, "page_*.pdf")));
  WriteLog(rt, std::string(109, '_'), LogNormal);
  const std::string& head = job.identity.JobDataHead;
  if (head == "AutoProcess1" && rt.Parameters.size() == 1 && EndsWithIgnoreCase(rt.Parameters[0], ".pdf")) {
    const std::string pdf = rt.Parameters[0];
    fs::remove(pdf, ec);
    fs::remove(pdf.substr(0, pdf.size() - 4) + ".txx", ec);
  }
  if (head != "AutoProcess") WriteLog(rt, "  ", LogNormal);
}

}  // namespace zorv
