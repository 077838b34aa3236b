#include "core/runtime.h"
#include "delivery/print/extra_document_printing.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "common/files/path_rules.h"
#include "common/text/text_helpers.h"
#include "common/text/utf8_text.h"
#include "common/files/whole_file.h"
#include "common/text/windows_arguments.h"
#include "core/log/job_log.h"
#include "core/path_map.h"
#include "core/tools/tool_names.h"
#include "core/tools/tool_runner.h"
#include "core/job/variable_engine.h"
#include "delivery/archive/output_sequence_counters.h"
#include "delivery/print/extra_printer.h"
#include "delivery/print/print_output.h"
#include "delivery/print/rtf_rendering.h"
#include "delivery/print/viewer_print_job.h"
#include "platform/print/queue_info.h"
#include "platform/print/raw_print.h"
#include "core/tools/pdf_steps.h"

namespace zorv {
namespace {

namespace fs = std::filesystem;

std::string Temp(const Process& rt, const JobState& job, std::string_view name) {
  return JoinPath(job.folders.PortTempFolder, name);
}

std::string PrintTitle(const Process& rt, const JobState& job) {
  return job.identity.JobDescriptionPlain + " (Extra Document)";
}

// "C:\..." (or "C:/..."), "\\server\...", or an absolute Linux path.
bool IsDrivePath(std::string_view text) {
  return text.size() >= 3 && std::isalpha(static_cast<unsigned char>(text[0])) && text[1] == ':' &&
         (text[2] == '\\' || text[2] == '/');
}
bool IsFilePath(std::string_view text) {
  return IsDrivePath(text) || StartsWith(text, "\\\\") || StartsWith(text, "/");
}

// The local file of a path target; throws for a drive the path map does not name.
std::string TargetFile(const Process& rt, const std::string& path) {
  const std::string local = LocalPath(rt, path);
  if (local.empty()) throw std::runtime_error("no local folder for " + path);
  std::error_code ec;
  fs::create_directories(fs::path(local).parent_path(), ec);
  return local;
}

// The client viewer's printer of a number, with the marker the viewer
// resolves: numbers 0 and 5 are the label printer, written "[0]".
std::string ViewerPrinter(const Process& rt, const std::string& number) {
  const std::string given = Trim(number);
  if (given.size() == 1 && given[0] >= '6' && given[0] <= '9') return given;
  return ExtraPrinterByNumber(rt, given) + "[" + (given == "5" ? std::string("0") : given) + "]";
}

// The rendered page into a PDF file target: the first page of the call
// replaces the file, later pages are added behind it.
void RenderToFile(const Process& rt, JobState& job, const WorkingTemplate& page, const ExtraDocumentPrint& p,
                  const std::string& file) {
  const bool append = p.FilesWritten && p.FilesWritten->count(file) && FileExists(file);
  if (!append) {
    RenderRtfToPdf(rt, job, page.Text, file);
  } else {
    const std::string next = Temp(rt, job, "printextradoc.pdf");
    const std::string joined = Temp(rt, job, "printextradocs.pdf");
    RenderRtfToPdf(rt, job, page.Text, next);
    RemoveFile(joined);
    RunPdfStep(rt, job, CatRequest({file, next}, {}, joined));
    RemoveFile(next);
    if (!FileExists(joined) || !CopyFileOver(joined, file)) throw std::runtime_error("cannot add pages to " + file);
    RemoveFile(joined);
  }
  if (p.FilesWritten) p.FilesWritten->insert(file);
}

// Plain text into a file target: added to an existing file, else after the
// header file when there is one. Failures are passed over.
void WriteTextFile(const Process& rt, const std::string& text, const ExtraDocumentPrint& p, const std::string& path) {
  const std::string local = LocalPath(rt, path);
  if (local.empty()) return;
  std::error_code ec;
  fs::create_directories(fs::path(local).parent_path(), ec);
  std::string header;
  if (!FileExists(local) && !Trim(p.HeaderFile).empty()) {
    const std::string headerFile = LocalPath(rt, Trim(p.HeaderFile));
    if (!headerFile.empty()) header = ReadWholeFile(headerFile).value_or("");
  }
  std::ofstream out(local, std::ios::binary | std::ios::app);
  out << header << text;
}

void PrintRawText(const Process& rt, JobState& job, const std::string& text, const std::string& printer,
                  const std::string& title) {
  const std::string file = Temp(rt, job, "printextradoc.txt");
  if (!WriteWholeFile(file, text)) throw std::runtime_error("cannot write " + file);
  const std::string queue = print::FindQueueByNameOrInfo(printer).value_or(printer);
  const RawPrintOutcome sent = RawPrintFile(queue, title, file);
  RemoveFile(file);
  if (!sent.Succeeded) throw std::runtime_error(printer + " (" + sent.Error + ")");
}

}  // namespace

void PrintRtfExtraDocument(const Process& rt, JobState& job, const WorkingTemplate& page, const ExtraDocumentPrint& p,
                           int copies) {
  if (copies < 1) copies = 1;
  const std::string& printer = p.Target.Printer;
  WriteLog(rt, "copyrtftoclientusername=" + printer + " tray=" + p.Tray, p.Query ? LogDebug4 : LogDebug5);

  if (CharCount(printer) <= 1) {
    // The client viewer prints it on the user's printer of that number.
    for (int i = 0; i < (p.Query ? copies : 1); ++i) {
      ++job.OutputPageCount;
      const std::string base = NextNamedUserPrintJobName(rt, job, p.Target.ClientUser);
      RenderRtfToPdf(rt, job, page.Text, base + ".pdf");
      WriteViewerCommandJob(base, ViewerCommandLine(rt, ViewerPrinter(rt, printer), PrintTitle(rt, job), base));
    }
    return;
  }
  if (IsFilePath(printer) && p.Tray.empty() && EndsWithIgnoreCase(printer, ".pdf")) {
    ++job.OutputPageCount;
    const std::string file = TargetFile(rt, printer);
    WriteLog(rt, "RTFtoPDF " + file + " in", LogDebug4);
    RenderToFile(rt, job, page, p, file);
    WriteLog(rt, "RTFtoPDF " + file + " out", LogDebug4);
    return;
  }
  job.OutputPageCount += p.Query ? copies : 1;
  const std::string pdf = Temp(rt, job, "printextradoc.pdf");
  RenderRtfToPdf(rt, job, page.Text, pdf);
  const std::string entry = printer + p.Tray;
  if (!p.Query)
    WriteLog(
        rt,
        std::string(tools::PdfPrint) + " " + PrintRequestText(entry, PrintTitle(rt, job), copies, pdf, p.Orientation),
        LogDebug4);
  const PrintTaken taken = PrintThroughTool(rt, job, entry, PrintTitle(rt, job), copies, pdf, p.Orientation);
  RemoveFile(pdf);
  if (!taken.Taken) throw std::runtime_error(printer + " (" + taken.Reason + ")");
}

void PrintTextExtraDocument(const Process& rt, JobState& job, const WorkingTemplate& page, const ExtraDocumentPrint& p,
                            int copies) {
  if (copies < 1) copies = 1;
  if (!p.Query) {
    WriteLog(rt, "copytxttoclientusername=" + p.Target.Printer + " tray=" + p.HeaderFile, LogDebug4);
    ++job.OutputPageCount;
  }
  const std::string number = Trim(p.Target.Printer);
  const bool clientPrinter = IsInteger(number) && ToIntDef(number, -1) >= 0;
  // Document values in the printer text cannot add folders to a path.
  VariableOptions forPath;
  forPath.ValuesForFileName = true;
  const std::string target = ApplyDateTimeGuid(
      StripDoubleQuotes(ApplyVariables(rt, job, p.Target.Printer, job.identity.JobOwnerLower, forPath)));
  for (int i = 0; i < (p.Query ? copies : 1); ++i) {
    if (clientPrinter) {
      const std::string base = NextNamedUserPrintJobName(rt, job, p.Target.ClientUser);
      WriteLog(rt, "directory=" + base, LogDebug4);
      WriteViewerTabJob(base, p.Title, "txt", number, page.Text);
    } else if (CharCount(target) <= 4) {
      return;
    } else if (IsFilePath(target)) {
      WriteTextFile(rt, page.Text, p, target);
    } else {
      PrintRawText(rt, job, page.Text, target, p.Title);
    }
  }
}

}  // namespace zorv
