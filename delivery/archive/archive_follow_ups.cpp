#include "core/runtime.h"
#include "delivery/archive/archive_follow_ups.h"

#include <unistd.h>

#include <filesystem>

#include "common/process/process_runner.h"
#include "common/text/text_helpers.h"
#include "common/files/whole_file.h"
#include "core/log/job_log.h"
#include "core/path_map.h"
#include "delivery/archive/xml_from_query.h"
#include "delivery/database/erp_booking_link.h"
#include "delivery/database/sql_job_step.h"
#include "delivery/print/extra_documents.h"
#include "delivery/print/extra_documents_query.h"
#include "delivery/print/extra_printer.h"
#include "jobengine/output/ftp_staging.h"
#include "platform/print/queue_info.h"

namespace zorv {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kErpKeyword = "koppelaanexact";

std::string Now() { return SystemDateTimeText(std::chrono::system_clock::now()); }

std::string WithLastFour(const std::string& path, std::string_view ending) {
  return (path.size() > 4 ? path.substr(0, path.size() - 4) : std::string()) + std::string(ending);
}

bool IsErpKeyword(const std::string& program) { return EqualsIgnoreCase(Trim(program), kErpKeyword); }

// A program file this system may start: a regular file with the execute bit.
// Windows batch files, COM programs and libraries never run here.
bool IsRunnable(const std::string& path, const std::string& kind) {
  if (kind == ".bat" || kind == ".com" || kind == ".dll") return false;
  std::error_code ec;
  return fs::is_regular_file(path, ec) && ::access(path.c_str(), X_OK) == 0;
}

bool IsExecutableFile(const Process& rt, const std::string& program) {
  return !Trim(program).empty() && IsRunnable(LocalPath(rt, program), ProgramKind(program));
}

std::string RunText(const ArchiveStep& step) { return "Run " + step.Program + " " + step.Parameters; }

// The document-management prefix of the second brand's link texts.
std::string WithDocumentManagementPrefix(const Process& rt, const std::string& parameters) {
  if (rt.brand.BrandMode != BrandKind::DocumentLinks) return parameters;
  std::string rest = parameters;
  const std::string first = SplitFirst(rest, ";");
  return std::string(rt.settings.checked(S::Unit4HasDocumentManagement_Checked) ? "1;" : "0;") + first + ";" +
         Trim(rt.settings.text(S::Unit4UserID_Text)) + ";" + Trim(rt.settings.text(S::Unit4Password_Text)) + ";" +
         rest;
}

void WriteText(const Process& rt, const std::string& file, const std::string& text) {
  if (!WriteWholeFile(LocalPath(rt, file), text)) throw std::runtime_error("Cannot write " + file);
}

// Starts the program with the record's arguments: waits for it when one
// argument is "wait" (which is not passed on), else lets it run on by itself.
void StartProgram(const Process& rt, JobState& job, const ArchiveStep& step) {
  const std::string path = LocalPath(rt, Trim(step.Program));
  if (!IsRunnable(path, ProgramKind(step.Program))) {
    WriteArchiveRow(rt, job, RecordError, RunText(step) + " (not a program that can run here)", step.Subject,
                    "Error");
    return;
  }
  ProcessRequest request;
  request.Arguments = {path};
  bool wait = false;
  for (const std::string& argument : step.Arguments) {
    if (EqualsIgnoreCase(argument, "wait")) wait = true;
    else request.Arguments.push_back(argument);
  }
  request.CaptureOutput = false;
  request.Timeout = std::chrono::duration_cast<std::chrono::milliseconds>(rt.ToolTimeout);
  std::string error;
  if (wait) {
    const ProcessResult result = RunProcess(request);
    if (!result.Started) error = result.StartError;
    else if (result.TimedOut) error = "stopped after " + std::to_string(rt.ToolTimeout.count()) + " s";
  } else {
    request.NewSession = true;
    ChildProcess child = ChildProcess::Start(request, error);
    if (child.started()) child.Detach();
  }
  if (!error.empty()) {
    WriteArchiveRow(rt, job, RecordError, RunText(step) + " (" + error + ")", step.Subject, "Error");
    return;
  }
  WriteArchiveRow(rt, job, RecordFollowUpProgram, RunText(step), step.Subject, "Executed");
}

std::vector<std::string> FirstFiveItems(std::string& rest) {
  std::vector<std::string> items;
  for (int i = 0; i < 5; ++i) items.push_back(SplitFirst(rest, ";"));
  rest = Trim(rest);
  return items;
}

// Catches what a follow-up raised: the record gets an error row, the pass goes on.
template <class Step>
void Guarded(const Process& rt, JobState& job, const ArchiveStep& step, Step&& run) {
  try {
    run();
  } catch (const std::exception& e) {
    WriteArchiveRow(rt, job, RecordError, step.Program + " " + step.Parameters + " (" + e.what() + ")", step.Subject,
                    "Error");
  }
}

void ExtraDocuments(const Process& rt, JobState& job, ArchiveStep& step) {
  const std::string title = job.identity.JobTitle + " - " + rt.settings.text(S::Form_Text);
  const std::string query = WithLastFour(step.Program, ".sql");
  if (FileExists(LocalPath(rt, query)))
    PrintExtraDocumentsWithQuery(rt, job, query, step.Program, title, step.Parameters, "");
  else
    PrintExtraDocuments(rt, job, FtpStagingPath(rt, step.Target), step.Program, title, step.Parameters, "");
  WriteLog(rt, "archiveparams=" + step.Parameters + "<", LogDebug4);

  const std::string& jobTitle = job.identity.JobTitle;
  std::string item = step.ExtraDocumentTarget;
  if (item == "0") {
    WriteArchiveRow(rt, job, RecordLabels,
                    "Print labels for \"" + jobTitle + "\" to user label printer " + ExtraPrinterByNumber(rt, "0"),
                    step.Subject, "Executed", std::nullopt);
    return;
  }
  item = StripDoubleQuotes(item);
  const long long n = ToIntDef(Trim(item), -1);
  if (!Trim(item).empty() && n >= 0 && n <= 4 && Trim(item).find_first_not_of("0123456789") == std::string::npos) {
    WriteArchiveRow(rt, job, RecordExtraDocument,
                    "Print extra document for \"" + jobTitle + "\" to user printer #" + std::to_string(n) + " " +
                        ExtraPrinterByNumber(rt, std::to_string(n)),
                    step.Subject, "Executed", std::nullopt);
  } else if (print::FindListedQueue(item)) {
    WriteArchiveRow(rt, job, RecordExtraDocument, "Print extra document for \"" + jobTitle + "\" to " + item,
                    step.Subject, "Executed", std::nullopt);
  } else {
    WriteArchiveRow(rt, job, RecordArchiveProgram, "Archive '" + jobTitle + "' to file '" + item + "'", step.Subject,
                    "Executed", item);
  }
}

}  // namespace

std::string ProgramKind(const std::string& program) {
  const std::string text = Trim(program);
  const std::size_t dot = text.rfind('.');
  const std::size_t slash = text.find_last_of("/\\");
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return ToLower(text.substr(dot));
}

void WriteArchiveRow(const Process& rt, JobState& job, int code, const std::string& info, const std::string& subject,
                     const std::string& status, const std::optional<std::string>& temporaryFile) {
  const JobIdentity& id = job.identity;
  std::vector<std::string> fields = {std::to_string(code),
                                     Now(),
                                     id.UserName,
                                     job.CurrentForm + "/" + job.CurrentLanguage,
                                     MaskFtpPassword(info),
                                     std::to_string(job.OutputPageCount),
                                     subject,
                                     "",
                                     status,
                                     id.MachineName};
  if (temporaryFile) fields.push_back(*temporaryFile);
  WriteLog(rt, JobLogRecord(fields), LogRecord);
}

void DocumentFollowUp(const Process& rt, JobState& job, ArchiveStep& step) {
  const std::string kind = ProgramKind(step.Program);
  const std::string linkTextFile = WithLastFour(FtpStagingPath(rt, step.Target), ".txt");
  const bool knownKind = kind == ".exe" || kind == ".com" || kind == ".bat" || kind == ".dll" || kind == ".sql" ||
                         kind == ".txt" || kind == ".xml";
  Guarded(rt, job, step, [&] {
    if (!Trim(step.Program).empty() && !knownKind && !IsErpKeyword(step.Program) && Trim(step.Parameters).empty() &&
        !IsExecutableFile(rt, step.Program)) {
      step.Parameters = WithDocumentManagementPrefix(rt, step.Program);
      step.Program = linkTextFile;
      WriteText(rt, step.Program, step.Parameters);
    }
    if (Trim(step.Program).empty() && Trim(step.Parameters).empty()) return;
    if (Trim(step.Program).empty()) {
      step.Program = linkTextFile;
      step.Parameters = WithDocumentManagementPrefix(rt, step.Parameters);
      WriteText(rt, step.Program, step.Parameters);
      WriteArchiveRow(rt, job, RecordFollowUpProgram, "Save Params to " + step.Program, step.Subject, "Saved");
      return;
    }
    const std::string programKind = ProgramKind(step.Program);
    const std::string staged = FtpStagingPath(rt, step.Target);
    if (programKind == ".txt") {
      WriteText(rt, step.Program, step.Parameters);
      WriteArchiveRow(rt, job, RecordFollowUpProgram, "Save Params to " + step.Program, step.Subject, "Saved");
    } else if (programKind == ".xml") {
      if (!CreateXmlFromQuery(rt, job, staged, WithLastFour(step.Program, ".xml"), WithLastFour(step.Program, ".sql"),
                              step.Parameters, "log"))
        throw std::runtime_error("no XML was created");
      WriteArchiveRow(rt, job, RecordFollowUpProgram, "Create XML " + step.Program + " " + step.Parameters,
                      step.Subject, "Saved");
    } else if (programKind == ".sql") {
      RunSqlStep(rt, job, staged, WithLastFour(step.Program, ".sql"), step.Parameters);
      WriteArchiveRow(rt, job, RecordFollowUpProgram, RunText(step), step.Subject, "Executed");
    } else if (IsErpKeyword(step.Program)) {
      std::string rest = step.Parameters;
      const std::vector<std::string> items = FirstFiveItems(rest);
      LinkDocumentToErpBooking(rt, job, staged, items, rest, true);
    } else {
      WriteLog(rt, "- Run external Program: " + step.Program + " " + step.Parameters, LogDebug2);
      StartProgram(rt, job, step);
    }
  });
}

void DataExportFollowUp(const Process& rt, JobState& job, ArchiveStep& step) {
  const std::string kind = ProgramKind(step.Program);
  const bool erp = IsErpKeyword(step.Program);
  const bool document = kind == ".rtf" || kind == ".txt" || kind == ".htm" || kind == ".html";
  const bool program = kind == ".exe" || kind == ".com" || kind == ".bat" || kind == ".dll" ||
                       (!document && !erp && IsExecutableFile(rt, step.Program));
  if (!erp && !document && !program) return;
  WriteLog(rt, "- Run external Program: " + step.Program + " " + step.Parameters, LogDebug2);
  Guarded(rt, job, step, [&] {
    if (erp) {
      std::string rest = step.Parameters;
      const std::vector<std::string> items = FirstFiveItems(rest);
      LinkDocumentToErpBooking(rt, job, step.Target, items, rest, true);
    } else if (document) {
      ExtraDocuments(rt, job, step);
    } else {
      StartProgram(rt, job, step);
    }
  });
}

}  // namespace zorv
