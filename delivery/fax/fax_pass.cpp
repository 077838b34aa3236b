#include "core/runtime.h"
#include "delivery/fax/fax_pass.h"

#include <filesystem>

#include "common/folder_names.h"
#include "common/files/path_rules.h"
#include "common/process/system_info.h"
#include "common/text/text_helpers.h"
#include "common/text/utf8_text.h"
#include "common/files/whole_file.h"
#include "common/text/windows_arguments.h"
#include "core/settings/derived_settings.h"
#include "core/log/job_log.h"
#include "core/tools/tool_names.h"
#include "core/tools/tool_runner.h"
#include "core/job/record_delivery.h"
#include "core/job/variable_engine.h"
#include "delivery/fax/fax_number.h"
#include "delivery/fax/fax_queue_delivery.h"
#include "delivery/fax/fax_server_commands.h"
#include "delivery/archive/output_sequence_counters.h"
#include "delivery/mail/mail_routing.h"
#include "jobengine/output/attachment_helpers.h"
#include "jobengine/analysis/captured_variables.h"
#include "jobengine/analysis/command_lists.h"
#include "jobengine/conversion/conversion.h"
#include "jobengine/output/form_templates.h"
#include "jobengine/output/output_assembly.h"
#include "jobengine/analysis/page_lists.h"
#include "jobengine/analysis/recipient_checks.h"
#include "platform/print/queue_info.h"
#include "core/tools/pdf_steps.h"

namespace zorv {
namespace {

using Clock = std::chrono::system_clock;

// The fax server's printer: a CUPS queue named or described so.
constexpr std::string_view kFaxServerPrinter = "ActiveFax";

std::string Q(const std::string& path) { return QuoteWindowsArgument(path); }

std::string FaxWorkFile(const Process& rt, const JobState& job) {
  return JoinPath(job.folders.FaxTempFolder, "faxtemp.pdf");
}

std::string PageListText(const std::vector<RecordPage>& pages) {
  std::string text;
  for (const RecordPage& page : pages) text += std::to_string(page.Number) + "\t";
  return text;
}


std::string JoinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) text += (i ? "\r\n" : "") + lines[i];
  return text;
}

// The record's working files go when the record is done, whatever became of it.
struct RecordFiles {
  std::vector<std::string> Paths;
  ~RecordFiles() {
    for (const std::string& path : Paths) RemoveFile(path);
  }
};

// What one record is sent as.
struct FaxDocument {
  std::string Number;  // as the document wrote it
  std::string Base;    // form, language and number: the name of the fax files
  std::string Pdf, Tiff;
  std::string Company, Attention, Subject;
};

void WriteFaxRow(const Process& rt, JobState& job, int code, const std::string& info, const std::string& subject,
                 const std::string& attn, const std::string& status, const std::string& copyName) {
  const JobState& j = job;
  WriteLog(rt,
           JobLogRecord({std::to_string(code), SystemDateTimeText(Clock::now()), j.identity.UserName,
                         j.CurrentForm + "/" + j.CurrentLanguage, info, std::to_string(j.OutputPageCount), subject,
                         attn, status, j.identity.MachineName, copyName}),
           LogRecord);
}

bool BuildFaxPdf(const Process& rt, JobState& job, const FaxRecord& r, const RecordDelivery& delivery,
                 const FaxDocument& fax) {
  const Settings& s = rt.settings;
  RunPdfStep(rt, job,
             CatRequest({JobPdfPath(rt, job)}, PageSpans(PageListToRanges(rt, job, PageNumbers(r.Pages))),
                        FaxWorkFile(rt, job)));
  WriteLog(rt, " - Send fax page(s) " + PageListToCsv(rt, job, PageListText(r.Pages)) + " to \"" + fax.Number + "\"",
           LogDebug1);

  OutputRequest request;
  request.SourcePdf = FaxWorkFile(rt, job);
  request.TargetPath = fax.Pdf;
  request.TargetExpanded = true;
  request.FirstPageLetterhead = StripDoubleQuotes(s.text(S::Watermark1_Text));
  request.FollowingPagesLetterhead = StripDoubleQuotes(s.text(S::Watermark2_Text));
  request.LastPageLetterhead = StripDoubleQuotes(s.text(S::Watermark3_Text));
  request.EncryptionText = "128 Bit Encryption";
  request.AllowPrint = request.AllowCopy = request.AllowAdd = request.AllowChange = true;
  request.ExtraAttachments = delivery.ExtraAttachments + "\r\n" + JoinLines(s.lines(S::FaxAttachments_Lines));
  request.RotationMode = 2;
  request.AppendSeparate = true;
  if (!ProcessSingle(rt, job, request) || !FileExists(fax.Pdf)) return false;

  if (!job.AttachmentsMerged) {
    const std::string joining = JoinPath(job.folders.FaxTempFolder, "tempattach.pdf");
    CopyFileOver(fax.Pdf, joining);
    const std::string pdfx = PdfxOption(s);
    RunTool(rt, job, tools::Ghostscript,
            "-q " + pdfx + (pdfx.empty() ? "" : " ") + "-dSAFER -dPDFFitPage -dNOPAUSE -dBATCH -dPDFSETTINGS#/" +
                job.PdfQualityText + " -sDEVICE#pdfwrite  -sORIENTATION=" + ToLower(job.identity.JobOrientation) +
                " " + ToLower(job.identity.PaperOption) + " " + PDFEmbedX(s) + "-sOutputFile#" + Q(fax.Pdf) + " " +
                Q(joining) + " " + job.UnmergedAttachments);
    RemoveFile(joining);
  }
  return FileExists(fax.Pdf);
}

void BuildFaxTiff(const Process& rt, JobState& job, const FaxDocument& fax) {
  const Settings& s = rt.settings;
  const std::string pdfx = PdfxOption(s);
  const std::string gs = "-q " + pdfx + (pdfx.empty() ? "" : " ") +
                         "-dSAFER -dPDFFitPage -dNOPAUSE -dBATCH -dPDFFitPage -sDEVICE=tiffg4 -dMaxStripSize=0 "
                         "-dFillOrder=2 -sOutputFile#" +
                         Q(fax.Tiff) + " ";
  const bool landscape = !job.LandscapeSetPageDevice.empty();
  if (s.checked(S::UseActiveFax_Checked) || !landscape) {
    RunTool(rt, job, tools::Ghostscript, gs + Q(fax.Pdf));
    return;
  }
  const std::string quality = job.PdfQualityText;
  const bool pcl = quality == "pcl6";
  if (pcl) WriteLog(rt, "screen/ebook resolution landscape", LogDebug2);
  const bool keepTurn = pcl || quality == "screen" || quality == "ebook" || quality == "printer" || quality == "prepress";
  const std::string flip = JoinPath(job.folders.FaxTempFolder, "flip.pdf");
  pdf::PdftkRequest turn =
      CatRequest({fax.Pdf}, {PagesToEnd(1, keepTurn ? pdf::Turn::North : pdf::Turn::East)}, flip);
  turn.Inputs[0].Password = Trim(s.text(S::DefaultOwnerPassword_Text));
  RunPdfStep(rt, job, std::move(turn), InputPasswords::AsGiven);
  RunTool(rt, job, tools::Ghostscript, gs + Q(flip));
}

// The fax server's printer takes the fax PDF with a title naming its command file.
void SendToFaxServer(const Process& rt, JobState& job, const FaxDocument& fax) {
  const Settings& s = rt.settings;
  const std::string dial = OverruledFaxNumber(rt, job, s.text(S::MSFaxDialingPrefix_Text) + fax.Number);
  const std::string copyName = NextFaxCopyName(rt, job, ".pdf");
  if (!copyName.empty()) CopyFileOver(fax.Pdf, copyName);

  const std::optional<std::string> printer = print::FindQueueByNameOrInfo(std::string(kFaxServerPrinter));
  if (!printer) {
    WriteFaxRow(rt, job, RecordError, "No ActiveFax printer found! Fax to \"" + dial + "\" not sent!", fax.Subject,
                "", "Failed", copyName);
    return;
  }

  FaxServerCommandValues v;
  v.Subject = fax.Subject;
  v.DialNumber = dial;
  v.Company = fax.Company;
  v.Attention = fax.Attention;
  v.CoverPage = s.text(S::FaxCoverPage_Text);
  v.Memo = JoinLines(s.lines(S::FaxMemo_Lines));
  v.SendAt = static_cast<int>(s.value(S::FaxSendAt_ItemIndex));
  v.FaxTime = s.text(S::FaxTime_Text);
  v.Priority = static_cast<int>(s.value(S::FaxPriority_ItemIndex, 1));
  v.Owner = job.identity.JobOwnerLower;
  const ExpandForOwner expand = [&rt, &job](std::string_view text) {
    return ApplyVariables(rt, job, text, job.identity.JobOwnerLower);
  };

  const std::string commandFile =
      JoinPath(JoinPath(JoinPath(rt.folders.ProgramFolder, names::ZorvTempFax), names::FaxServerCommandFolder),
               NewGuidText() + ".txt");
  if (!WriteWholeFile(commandFile, Utf8ToCp1252(FaxServerCommands(v, expand, Clock::now())))) {
    WriteFaxRow(rt, job, RecordError, "Cannot write " + commandFile + ": fax to \"" + dial + "\" not sent!",
                fax.Subject, "", "Failed", copyName);
    return;
  }
  std::string title = FaxServerSubject(v, expand);
  // The title travels in double quotes: one inside would end it.
  ReplaceAllExact(title, "\"", "'");
  title = (title.empty() ? "" : title + " - ") + "@F500 " + commandFile + "@";
  const ToolResult printed =
      RunTool(rt, job, tools::PdfPrint, "-p \"" + *printer + "\" -title \"" + title + "\" \"" + fax.Pdf + "\"");
  if (!printed.Succeeded()) {
    const std::string reason = Trim(printed.Output.empty() ? printed.Problem() : printed.Output);
    WriteFaxRow(rt, job, RecordError,
                "Fax to \"" + dial + "\" not sent: the printer " + *printer + " did not take it (" + reason + ")",
                fax.Subject, "", "Failed", copyName);
    return;
  }
  WriteFaxRow(rt, job, RecordFax, dial, fax.Subject, Trim(fax.Company + " " + fax.Attention),
              "Sent to ActiveFax Server", copyName);
  WriteLog(rt, " - Fax successfully submitted", LogDebug1);
}

void FaxRecordStep(Runtime& rt, const FaxRecord& r) {
  JobState& job = rt.job;
  Settings& s = rt.settings;
  ClearCapturedVariables(job);
  for (const RecordPage& page : r.Pages) LoadPageValues(job, page.Number);

  FaxDocument fax;
  fax.Number = r.Number;
  // The number names files: a "/" in it would name a folder.
  std::string fileNumber = r.Number;
  ReplaceAllExact(fileNumber, "/", "-");
  fax.Base = r.Form + r.Language + fileNumber;
  fax.Pdf = JoinPath(job.folders.FaxTempFolder, fax.Base + ".pdf");
  fax.Tiff = JoinPath(job.folders.FaxTempFolder, fax.Base + ".tif");
  const RecordFiles working{{FaxWorkFile(rt, rt.job), fax.Pdf, fax.Tiff}};
  ReadForm(rt, static_cast<int>(ToIntDef(r.Form.substr(0, 2), 1)), r.Language, 17);
  const std::string sender = ExpandIfPercent(rt, rt.job, s.text(S::SendFaxUsing_Text));
  RecordDelivery delivery;
  delivery.ExtraAttachments =
      ApplyVariables(rt, rt.job, CollectExtraAttachments(rt, rt.job, PageListText(r.Pages), 5), sender);
  if (Trim(PageListToRanges(rt, rt.job, PageNumbers(r.Pages))).empty()) return;

  fax.Company = ApplyVariables(rt, rt.job, s.text(S::FaxCompany_Text), sender);
  fax.Attention = ApplyVariables(rt, rt.job, s.text(S::FaxAttn_Text), sender);
  fax.Subject = ApplyVariables(rt, rt.job, s.text(S::FaxSubject_Text), sender);

  if (!BuildFaxPdf(rt, rt.job, r, delivery, fax)) {
    WriteFaxRow(rt, rt.job, RecordError, "The fax to \"" + fax.Number + "\" could not be made", fax.Subject, "",
                "Failed", "");
    return;
  }
  BuildFaxTiff(rt, rt.job, fax);
  job.PageHasNoDestination = false;

  if (!s.checked(S::UseMSFax_Checked) && NationalFaxOverrule(rt, fax.Number) != 1)
    SendToFaxServer(rt, rt.job, fax);
  else
    SendFaxViaWindowsFaxService(rt, rt.job, fax.Base + ".tif", fax.Company, fax.Attention, fax.Subject,
                                job.identity.JobOwnerLower);
}

}  // namespace

PassResult FaxPass(Runtime& rt) {
  PassResult result;
  if (rt.brand.BrandMode == BrandKind::Invoice) rt.job.lists.FaxCommandList.clear();
  for (const FaxRecord& record : rt.job.lists.FaxCommandList) {
    result.RecordTaken = true;
    FaxRecordStep(rt, record);
  }
  return result;
}

}  // namespace zorv
