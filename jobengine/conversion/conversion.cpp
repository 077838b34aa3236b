#include "jobengine/conversion/conversion.h"

#include <filesystem>

#include "common/handover/converter_reports.h"
#include "common/folder_names.h"
#include "common/files/path_rules.h"
#include "common/text/text_helpers.h"
#include "common/files/whole_file.h"
#include "common/text/windows_arguments.h"
#include "core/startup/command_line.h"
#include "core/tools/converter_limits.h"
#include "core/settings/derived_settings.h"
#include "core/log/job_log.h"
#include "core/startup/job_sniffing.h"
#include "core/tools/converter_start.h"
#include "core/tools/pdf_tools.h"
#include "core/tools/tool_names.h"
#include "core/tools/tool_runner.h"
#include "jobengine/analysis/page_text_records.h"
#include "jobengine/conversion/pcl_stream_preparation.h"

namespace zorv {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kScanPdfPrefix = "Scan (PDF) | ";

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }
std::string InPortFolder(const JobState& job, std::string_view name) {
  return JoinPath(job.folders.PortTempFolder, name);
}

bool IsReadyPdf(const std::string& head) { return head == "AutoProcess" || head == "AutoProcess1"; }

bool KnownQuality(const std::string& quality) {
  return quality == "screen" || quality == "ebook" || quality == "printer" || quality == "prepress";
}

// A scan job's PDF comes from the scan folder; true when the job is one.
bool TakeScannedPdf(const Process& rt, JobState& job) {
  JobIdentity& id = job.identity;
  if (!StartsWith(id.DocumentName, kScanPdfPrefix)) return false;
  auto scan = ConfinedPath(JoinPath(rt.folders.ProgramFolder, names::ZorvScan),
                           id.DocumentName.substr(kScanPdfPrefix.size()) + ".spl");
  if (!scan || !FileExists(*scan)) return false;
  const bool known = KnownQuality(job.PdfQualityText);
  if (CopyFileOver(*scan, JobPdfPath(rt, job))) {
    RemoveFile(*scan);
    if (known && rt.settings.checked(S::CompressPDFScan_Checked)) RedistillPdf(rt, job, JobPdfPath(rt, job));
  }
  if (known) {
    id.JobForm = "99";
    job.CurrentLanguage = rt.settings.text(S::DefaultLanguage_Text);
  }
  return true;
}

bool IsPdfHead(std::string_view head) { return StartsWith(head, "%PDF-"); }

// Ghostscript's words for a page of a PDF that it could not fetch.
bool ReportsMissingPage(const std::string& output) {
  return output.find("Couldn't get page info") != std::string::npos ||
         output.find("page not found") != std::string::npos;
}

std::string ArgumentText(const std::vector<std::string>& args) {
  std::string text;
  for (const std::string& a : args) text += (text.empty() ? "" : " ") + QuoteWindowsArgument(a);
  return text;
}

// "the converter could not read page 2" ("pages 2, 5"); empty when the
// probe names none.
std::string UnreadablePagesText(const Process& rt, JobState& job, const std::string& pdf) {
  const ToolResult probe = RunTool(rt, job, tools::Ghostscript, ArgumentText(PdfPageProbe(pdf)));
  const std::vector<long long> pages = reports::All(probe.Output, reports::kUnreadablePage);
  if (pages.empty()) return {};
  std::string list;
  for (long long page : pages) list += (list.empty() ? "" : ", ") + std::to_string(page);
  return std::string("the converter could not read ") + (pages.size() == 1 ? "page " : "pages ") + list;
}

// A converter's run judged: the reason the JobPdf is not the whole job, or
// empty. Whatever the reason, no JobPdf is left to be delivered.
Outcome Judge(const Process& rt, JobState& job, const ToolResult& run, const std::string& input, bool pdfInput) {
  Outcome outcome;
  // A converter that could not be started may start at a later try.
  if (!run.Started) NoteConverterNotStarted();
  if (!run.Started || run.Limit != ToolLimit::None) outcome.Failure = run.Problem();
  else if (run.Pages && *run.Pages == 0) outcome.Failure = "no page in the job's data";
  else if (pdfInput && ReportsMissingPage(run.Output)) outcome.Failure = UnreadablePagesText(rt, job, input);
  if (outcome.Failure.empty() && !run.Succeeded()) outcome.Failure = run.Problem();
  if (outcome.failed()) RemoveFile(JobPdfPath(rt, job));
  return outcome;
}

Outcome ConvertPostScript(Runtime& rt, bool second) {
  rt.job.identity.PostScriptData = true;
  WriteLog(rt, second ? "Data: Postscript (2)" : "Data: Postscript (1)", LogDebug4);
  ReadHeadComments(rt);
  const std::string spool = InPortFolder(rt.job, names::SpoolFileName);
  if (!second) {
    rt.job.ConversionInput = spool;
    if (rt.settings.checked(S::LHBGTrans_Checked)) {
      // A transparent letterhead: the white page fill of the data is taken out.
      const std::string patched = InPortFolder(rt.job, "temp.pcl");
      RemoveFile(patched);
      RunTool(rt, rt.job, tools::ByteReplace,
              "\"-s1 1 1 1 scol  L 0\" \"-r 0\" " + Quoted(spool) + " " + Quoted(patched));
      if (!FileExists(patched)) CopyFileOver(spool, patched);
      rt.job.ConversionInput = patched;
    }
  }
  rt.job.identity.PclData = false;
  rt.job.PdfQualityText = PdfQuality(rt.settings);
  if (TakeScannedPdf(rt, rt.job)) return {};
  const std::string& input = rt.job.ConversionInput;
  if (input.empty() || !FileExists(input)) return {};
  // The analysis reads the text of the first conversion's PDF only.
  if (!second) AskConverterForText(rt, rt.job);
  ToolResult run = RunTool(rt, rt.job, tools::Ghostscript, GhostscriptConversionLine(rt, rt.job, input, second));
  KeepConverterText(rt.job, run);
  return Judge(rt, rt.job, run, input, IsPdfHead(rt.job.identity.JobDataHead));
}

Outcome ConvertPcl(const Process& rt, JobState& job, bool second) {
  job.PdfQualityText = "pcl6";
  const std::string spool = InPortFolder(job, names::SpoolFileName);
  if (!FileExists(spool)) return {};
  if (RawTextCleaningWanted(RawTextCleaningFromSettings(rt.settings))) {
    if (auto data = ReadWholeFile(spool)) WriteWholeFile(spool, PrepareRawText(rt, *data));
  }
  if (second) WriteLog(rt, "paramstr2=" + spool, LogDebug5);
  const ToolResult run = RunTool(rt, job, tools::PclInterpreter, PclConversionLine(rt, job, spool));
  return Judge(rt, job, run, spool, false);
}

}  // namespace

std::string JobPdfPath(const Process& rt, const JobState& job) {
  return InPortFolder(job, rt.brand.FilePrefix + "temp.pdf");
}

std::string GhostscriptConversionLine(const Process& rt, const JobState& job, const std::string& input, bool second) {
  const JobIdentity& identity = job.identity;
  const std::string orientation = " -sORIENTATION=" + ToLower(identity.JobOrientation) + " ";
  const std::string paper = ToLower(identity.PaperOption);
  // The second conversion names the paper before the orientation.
  const std::string placement = second ? paper + " " + orientation : orientation + paper + " ";
  return "-q " + PdfxOption(rt.settings) + " -dSAFER -dPDFFitPage -dNOPAUSE -dBATCH -dPDFSETTINGS#/" +
         job.PdfQualityText + " -sDEVICE#pdfwrite " + placement + PDFEmbedX(rt.settings) + "-sOutputFile#" +
         Quoted(JobPdfPath(rt, job)) +
         " -sAutoRotatePages#All -dCompatibilityLevel#1.4 -dHaveTransparency=true -c .setpdfwrite -f " +
         Quoted(input);
}

std::string PclConversionLine(const Process& rt, const JobState& job, const std::string& input) {
  const JobIdentity& identity = job.identity;
  const std::string paper = identity.PaperOption.substr(identity.PaperOption.find('=') + 1);
  return "-dCompatibilityLevel#1.4 -dNOPAUSE -dBATCH -dPDFSETTINGS#/pcl6 -sDEVICE#pdfwrite \"-J@PJL SET PAPER=" +
         paper + "\" \"-J@PJL SET ORIENTATION=" + identity.JobOrientation + "\" -sAutoRotatePages#All -sOutputFile#" +
         Quoted(JobPdfPath(rt, job)) + " " + Quoted(input);
}

void RemoveStaleJobFiles(const Process& rt, const JobState& job) {
  const CommandLine line{rt.Parameters};
  if (!IsReadyPdf(job.identity.JobDataHead) && rt.Parameters.size() <= 2 && !line.FirstIsNumber())
    RemoveFile(JobPdfPath(rt, job));
  RemoveFile(InPortFolder(job, "old.pdf"));
}

Outcome ConvertJobData(Runtime& rt, bool second) {
  JobIdentity& job = rt.job.identity;
  job.PclData = true;
  const std::string emf = InPortFolder(rt.job, "old.pdf");
  if (!second && FileExists(emf)) {
    CopyFileOver(emf, JobPdfPath(rt, rt.job));
    job.PclData = false;
    return {};
  }
  if (IsPostScriptOrPdfHead(job.JobDataHead)) return ConvertPostScript(rt, second);
  if (!IsReadyPdf(job.JobDataHead)) return ConvertPcl(rt, rt.job, second);
  return {};
}

}  // namespace zorv
