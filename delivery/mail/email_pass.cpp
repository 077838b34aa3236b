#include "core/runtime.h"
#include "delivery/archive/xml_form_export.h"
#include "delivery/mail/email_pass.h"

#include <cstdio>
#include <utility>

#include "common/text/name_helpers.h"
#include "common/files/path_rules.h"
#include "common/text/text_helpers.h"
#include "common/files/whole_file.h"
#include "common/text/windows_arguments.h"
#include "core/settings/derived_settings.h"
#include "core/log/job_log.h"
#include "core/tools/tool_names.h"
#include "core/tools/tool_runner.h"
#include "core/job/record_delivery.h"
#include "core/job/variable_engine.h"
#include "delivery/mail/mail_composition.h"
#include "delivery/mail/mail_recipients.h"
#include "delivery/mail/mail_request.h"
#include "delivery/mail/mail_routing.h"
#include "delivery/mail/mapi_mail_handover.h"
#include "delivery/mail/smtp_mail_job.h"
#include "jobengine/output/attachment_helpers.h"
#include "jobengine/analysis/captured_variables.h"
#include "jobengine/conversion/conversion.h"
#include "jobengine/output/form_templates.h"
#include "jobengine/output/output_assembly.h"
#include "jobengine/analysis/page_lists.h"
#include "jobengine/analysis/recipient_checks.h"
#include "core/tools/pdf_steps.h"

namespace zorv {
namespace {

// Names of the file system hold at most 255 bytes; the record's companions
// add up to four more.
constexpr std::size_t kLongestHead = 120;

constexpr const char* kCompanions[] = {".pdf", ".xml", ".xls", ".xlt", ".txt", ".tif", ".mp3"};

std::string WithLastFour(const std::string& path, std::string_view ending) {
  return (path.size() >= 4 ? path.substr(0, path.size() - 4) : path) + std::string(ending);
}

std::string LinesText(const std::vector<std::string>& lines) {
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) text += (i ? "\r\n" : "") + lines[i];
  return text;
}

std::string PageListText(const std::vector<RecordPage>& pages) {
  std::string text;
  for (const RecordPage& page : pages) text += std::to_string(page.Number) + "\t";
  return text;
}

std::string Quoted(const std::string& path) { return QuoteWindowsArgument(path); }

// Where one record's files lie.
struct RecordFiles {
  std::string Folder;      // EmailTempFolder
  std::string FileName;    // RecordFileName: base + ".pdf", or ".tif" for a fax TIFF
  std::string Base;        // without extension
  std::string Path() const { return JoinPath(Folder, FileName); }
  std::string BasePath() const { return JoinPath(Folder, Base); }
  std::string WorkFile() const { return JoinPath(Folder, "emailtemp.pdf"); }
};

// The mail-to-fax gateway's domain when the record goes to it, else empty.
std::string FaxDomainOf(const Process& rt, const EmailRecord& record) {
  const std::string domain = ToLower(Trim(MailToFaxDomain(rt.settings)));
  if (CharCount(domain) < 5 || ToLower(record.Recipients).find(domain) == std::string::npos) return {};
  return domain;
}

// The record's pages in fax format: CCITT Group 4 lines of 1728 pixels.
void MakeFaxTiff(const Process& rt, JobState& job, const RecordFiles& files, bool forFax) {
  const Settings& s = rt.settings;
  const std::string pdfx = PdfxOption(s);
  const std::string tiff = files.BasePath() + ".tif";
  const std::string flip = JoinPath(files.Folder, "flip.pdf");
  const std::string source = JoinPath(files.Folder, files.Base + ".pdf");
  const std::string device = "-dSAFER -dNOPAUSE -dBATCH -dPDFFitPage -sDEVICE=tiffg4 -dMaxStripSize=0 -dFillOrder=2 ";
  const std::string lead = "-q " + pdfx + (pdfx.empty() ? "" : " ");
  if (forFax && !job.LandscapeSetPageDevice.empty()) {
    const std::string password = Trim(s.text(S::DefaultOwnerPassword_Text));
    const bool pcl = job.PdfQualityText == "pcl6";
    const std::string& q = job.PdfQualityText;
    const bool ghostscriptQuality = q == "screen" || q == "ebook" || q == "printer" || q == "prepress";
    if (pcl) WriteLog(rt, "screen/ebook resolution landscape", LogDebug2);
    pdf::PdftkRequest turn =
        CatRequest({source}, {PagesToEnd(1, pcl || ghostscriptQuality ? pdf::Turn::North : pdf::Turn::East)}, flip);
    turn.Inputs[0].Password = password;
    RunPdfStep(rt, job, std::move(turn), InputPasswords::AsGiven);
    RunTool(rt, job, tools::Ghostscript,
            lead + (pcl ? "-dSAFER -dPDFFitPage -dNOPAUSE -dBATCH -dPDFFitPage -sDEVICE=tiffg4 -dMaxStripSize=0 -dFillOrder=2 "
                        : device) +
                "-sOutputFile#" + Quoted(tiff) + " " + Quoted(flip));
    RemoveFile(flip);
    return;
  }
  RunTool(rt, job, tools::Ghostscript, lead + device + "-sOutputFile#" + Quoted(tiff) + " " + Quoted(source));
}

// The PDF's extra files by the record's case; the record's ExtraAttachments
// keep what still travels beside the PDF.
std::string ExtraAttachmentsFor(const Process& rt, JobState& job, RecordDelivery& delivery, bool faxRecord) {
  const Settings& s = rt.settings;
  std::string recordExtras = delivery.ExtraAttachments;
  ReplaceAllExact(recordExtras, "\t", "\r\n");
  const bool attachPdf = s.checked(S::AttachPDF_Checked);
  std::string extras;
  if (faxRecord) {
    extras = recordExtras + "\r\n" + LinesText(s.lines(S::FaxAttachments_Lines));
    delivery.ExtraAttachments = TakeOutNonAppendAttachments(rt, job, delivery.ExtraAttachments, attachPdf);
  } else if (attachPdf) {
    extras = recordExtras + "\r\n" + LinesText(s.lines(S::Attachments_Lines));
    delivery.ExtraAttachments = TakeOutUnattachedFiles(rt, job, delivery.ExtraAttachments);
    WriteLog(rt, "attachextra=" + delivery.ExtraAttachments, LogDebug4);
  } else if (rt.brand.BrandMode == BrandKind::Invoice && rt.brand.BrandSubMode == 2) {
    std::string folder = s.text(S::BilvaneAttachments_Text);
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += "/";
    const std::string field = "%" + Trim(s.text(S::BilvaneField_Text)) + "%";
    extras = recordExtras + "\r\n" + folder + field + "/*.pdf\r\n" + folder + field + "*.pdf";
    delivery.ExtraAttachments = TakeOutUnattachedFiles(rt, job, delivery.ExtraAttachments);
  } else {
    extras = KeepAppendBeforeAttachments(rt, recordExtras + "\r\n" + LinesText(s.lines(S::Attachments_Lines)));
    delivery.ExtraAttachments = TakeOutNonAppendAttachments(rt, job, delivery.ExtraAttachments, false);
  }
  return extras;
}

// The form's attachment list, its values from the job's owner; the
// record's captured values are filled per page by TranslateExtraAttach.
std::string AttachmentList(const Process& rt, JobState& job, RecordDelivery& delivery) {
  const Settings& s = rt.settings;
  std::string list = LinesText(s.lines(S::Attachments_Lines));
  if (!s.checked(S::AttachPDF_Checked) || !job.AttachmentsMerged) {
    std::vector<VariableDefinition> definitions = std::exchange(job.VariableDefinitions, {});
    try {
      list = ApplyVariables(rt, job, list, job.identity.JobOwnerLower);
    } catch (...) {
      job.VariableDefinitions = std::move(definitions);
      throw;
    }
    job.VariableDefinitions = std::move(definitions);
    list = TranslateExtraAttach(rt, job, list, delivery.PageList);
  }
  ReplaceAllIgnoreCase(delivery.ExtraAttachments, "(s).", ".");
  return list;
}

struct RecordRun {
  RecordFiles files;
  std::string DisplayName;
  bool SmtpMode = true;
};

// One run of a record; true when it is done, false when SMTP failed an
// ordinary mail and the record is to be handed over instead.
bool SendRecord(Runtime& rt, const EmailRecord& record, bool mapiRetry, RecordRun& run) {
  const Settings& s = rt.settings;
  JobState& job = rt.job;
  ClearCapturedVariables(job);
  for (const RecordPage& page : record.Pages) LoadPageValues(job, page.Number);
  RecordDelivery delivery;
  delivery.PageList = PageListText(record.Pages);
  const std::string& pageList = delivery.PageList;

  RecordFiles& files = run.files;
  files.Folder = job.folders.EmailTempFolder;
  files.Base = EmailRecordBaseName(record.Form + record.Language + record.Recipients);
  files.FileName = files.Base + ".pdf";
  ReadForm(rt, static_cast<int>(ToIntDef(record.Form, 1)), record.Language, 16);

  const std::string sender = MailSenderUser(rt, rt.job);
  delivery.ExtraAttachments = ApplyVariables(rt, rt.job, CollectExtraAttachments(rt, rt.job, pageList, 4), sender);
  run.SmtpMode = IsSmtpTransport(rt, rt.job) && !mapiRetry;
  const bool namedDisplay = !Trim(s.text(S::PDFDisplayName_Text)).empty();
  const std::string displayText = namedDisplay ? ApplyVariables(rt, rt.job, s.text(S::PDFDisplayName_Text), sender)
                                               : MailFormName(rt, rt.job);
  if (run.SmtpMode) run.DisplayName = namedDisplay ? Trim(displayText) : std::string();
  else run.DisplayName = JoinPath(files.Folder, Trim(SafeFolderName(DefaultIfBlank(displayText, "Document"))) + ".pdf");

  const std::string ranges = PageListToRanges(rt, rt.job, std::string_view(pageList));
  if (Trim(ranges).empty()) return true;

  const std::string letterheads[] = {StripDoubleQuotes(s.text(S::Watermark1_Text)),
                                     StripDoubleQuotes(s.text(S::Watermark2_Text)),
                                     StripDoubleQuotes(s.text(S::Watermark3_Text))};
  RemoveFile(files.WorkFile());
  RunPdfStep(rt, rt.job, CatRequest({JobPdfPath(rt, rt.job)}, PageSpans(ranges), files.WorkFile()));
  WriteLog(rt, " - Send e-mail page(s) " + PageListToCsv(rt, rt.job, pageList) + " to \"" + record.Recipients + "\"",
           LogDebug1);
  // Without an owner password of its own the record takes the default one.
  SettingOverrides& own = delivery.overrides;
  if (Trim(s.text(S::PDFOwnerPassword_Text)).empty())
    own.set(S::PDFOwnerPassword_Text, Trim(s.text(S::DefaultOwnerPassword_Text)));

  const std::string faxDomain = FaxDomainOf(rt, record);
  OutputRequest request;
  request.SourcePdf = files.WorkFile();
  request.TargetPath = files.Path();
  request.TargetExpanded = true;
  request.FirstPageLetterhead = letterheads[0];
  request.FollowingPagesLetterhead = letterheads[1];
  request.LastPageLetterhead = letterheads[2];
  request.DocTitle = s.text(S::PDFTitle_Text);
  request.DocAuthor = s.text(S::PDFAuthor_Text);
  request.DocSubject = s.text(S::PDFSubject_Text);
  request.DocKeywords = s.text(S::PDFKeyWords_Text);
  request.OpenPassword = s.text(S::PDFOpenPassword_Text);
  request.OwnerPassword = delivery.overrides.text(s, S::PDFOwnerPassword_Text);
  request.EncryptionText = s.text(S::PDFEncryption_Text);
  request.AllowPrint = s.checked(S::PDFAllowPrint_Checked);
  request.AllowCopy = s.checked(S::PDFAllowCopy_Checked);
  request.AllowAdd = s.checked(S::PDFAllowAdd_Checked);
  request.AllowChange = s.checked(S::PDFAllowChange_Checked);
  request.HonourSigning = true;
  request.ExtraAttachments = ExtraAttachmentsFor(rt, rt.job, delivery, !faxDomain.empty());
  request.RecordPages = delivery.PageList;
  RemoveFile(files.Path());
  if (!ProcessSingle(rt, rt.job, request))
    WriteLog(rt, "The PDF of the mail was not written: " + files.Path(), LogNormal);
  RemoveFile(files.WorkFile());
  if (!run.SmtpMode) RemoveFile(run.DisplayName);

  const bool exportData = s.checked(S::XMLBtn_Down) || s.checked(S::XLSBtn_Down) || s.checked(S::XLTBtn_Down) ||
                          s.checked(S::TXTBtn_Down) || rt.brand.BrandMode == BrandKind::Invoice ||
                          (!Trim(s.text(S::HTMLBody_Text)).empty() && job.VariableDefinitions.size() > 1 &&
                           job.VariableDefinitions[1].Xml);
  if (exportData)
    ProcessXmlForm(rt, run.SmtpMode ? files.BasePath() + ".xml" : WithLastFour(run.DisplayName, ".xml"), record.Form,
                   record.Language, pageList, "1", true);

  job.PageHasNoDestination = false;
  std::string recipients = record.Recipients;
  bool faxTiff = false;
  if (!faxDomain.empty()) {
    const std::string number = recipients.substr(0, recipients.size() >= faxDomain.size()
                                                        ? recipients.size() - faxDomain.size()
                                                        : 0);
    ClearJobFields(rt, rt.job, number, delivery.overrides);
    recipients = recipients.substr(0, recipients.find('@')) + faxDomain;
    if (!(s.checked(S::UseZORVFax_Checked) && s.checked(S::FaxAttachPDF_Checked))) {
      MakeFaxTiff(rt, rt.job, files, true);
      files.FileName = files.Base + ".tif";
      faxTiff = true;
    }
  } else if (s.checked(S::TIFBtn_Down) || (rt.brand.BrandMode == BrandKind::Invoice && rt.brand.BrandSubMode == 2)) {
    MakeFaxTiff(rt, rt.job, files, false);
  }

  const bool attachPdf = s.checked(S::AttachPDF_Checked);
  const std::string list = AttachmentList(rt, rt.job, delivery);
  MailRequest mail;
  mail.Overrule = s.text(S::EMailOverrule_Text);
  mail.AttachmentList = TakeOutPdfAttachments(rt, rt.job, list, delivery.PageList, attachPdf) + "\r\n" +
                        TakeOutNonAppendAttachments(rt, rt.job, delivery.ExtraAttachments, attachPdf);
  mail.Recipients = recipients;
  mail.Cc = delivery.overrides.text(s, S::EmailCC_Text);
  mail.Bcc = delivery.overrides.text(s, S::EmailBCC_Text);
  mail.Subject = delivery.overrides.text(s, S::EmailSubject_Text);
  mail.BodyFile = delivery.overrides.text(s, S::HTMLBody_Text);
  mail.ReadReceipt = s.checked(S::EmailReadReceipt_Checked);
  mail.DeliveryReceipt = s.checked(S::EmailDeliveryReceipt_Checked);

  bool viaSmtp = run.SmtpMode;
  if (!viaSmtp) {
    const std::string lower = ToLower(recipients);
    const std::string sms = ToLower(s.text(S::SMSDomain_Text));
    const bool smsGateway = CharCount(sms) >= 4 && lower.ends_with(sms) && s.checked(S::UseSMS1_Checked) &&
                            StartsWithIgnoreCase(Trim(s.text(S::SMShttp_Text)), "http");
    viaSmtp = smsGateway || lower.ends_with("@voice") || lower.ends_with("@sms");
  }
  if (!viaSmtp) {
    if (faxTiff) run.DisplayName = WithLastFour(run.DisplayName, ".tif");
    std::rename(files.Path().c_str(), run.DisplayName.c_str());
    WriteLog(rt, "Displayname=" + run.DisplayName, LogDebug4);
    if (FileExists(files.BasePath() + ".tif") && !FileExists(WithLastFour(run.DisplayName, ".tif")))
      std::rename((files.BasePath() + ".tif").c_str(), WithLastFour(run.DisplayName, ".tif").c_str());
    if (FileExists(files.BasePath() + ".pdf") && !FileExists(WithLastFour(run.DisplayName, ".pdf")))
      std::rename((files.BasePath() + ".pdf").c_str(), WithLastFour(run.DisplayName, ".pdf").c_str());
    mail.PdfFile = run.DisplayName;
    mail.AttachmentDisplayName = run.DisplayName;
    SendMailViaMapiClient(rt, delivery, mail);
    return true;
  }
  mail.PdfFile = files.Path();
  mail.AttachmentDisplayName = run.DisplayName;
  return SendMailViaSmtp(rt, delivery, mail) || mapiRetry;
}

void CleanUpRecord(const RecordRun& run) {
  RemoveFile(run.files.WorkFile());
  RemoveFile(JoinPath(run.files.Folder, "settings.xml"));
  if (run.SmtpMode) {
    RemoveFile(run.files.Path());
    for (const char* ending : kCompanions) RemoveFile(run.files.BasePath() + ending);
    return;
  }
  if (run.DisplayName.empty()) return;
  RemoveFile(run.DisplayName);
  for (const char* ending : kCompanions) RemoveFile(WithLastFour(run.DisplayName, ending));
}

}  // namespace

std::string EmailRecordBaseName(const std::string& head) {
  std::string name = head;
  for (char& c : name)
    if (c == '/' || c == '\0') c = '_';
  if (name.size() <= kLongestHead) return name;
  // FNV-1a of the whole head keeps records of long lists apart.
  unsigned long long hash = 1469598103934665603ull;
  for (unsigned char c : head) hash = (hash ^ c) * 1099511628211ull;
  std::size_t cut = kLongestHead - 17;
  while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", hash);
  return name.substr(0, cut) + "-" + hex;
}

PassResult EmailPass(Runtime& rt) {
  PassResult result;
  for (const EmailRecord& record : rt.job.lists.EmailCommandList) {
    result.RecordTaken = true;
    RecordRun run;
    bool mapiRetry = false;
    while (!SendRecord(rt, record, mapiRetry, run)) {
      CleanUpRecord(run);
      mapiRetry = true;
    }
    CleanUpRecord(run);
  }
  return result;
}

}  // namespace zorv
