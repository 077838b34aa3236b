#include "delivery/mail/mail_composition.h"

#include <filesystem>

#include "common/files/path_rules.h"
#include "common/text/text_helpers.h"
#include "common/files/whole_file.h"
#include "core/settings/derived_settings.h"
#include "core/log/job_log.h"
#include "core/tables/recipient_addresses.h"
#include "core/tables/users_table.h"
#include "core/job/variable_engine.h"
#include "delivery/mail/mail_signing.h"
#include "delivery/phone/pdf_text_placeholder.h"
#include "delivery/signing/signing_settings.h"
#include "delivery/phone/speech_to_mp3.h"
#include "jobengine/paths/allowed_folders.h"

namespace zorv {
namespace {

namespace fs = std::filesystem;

// The well-formed addresses of a list: items separated by ';' or blanks, so
// that only single addresses reach the envelope and the headers.
std::vector<std::string> AddressItems(std::string list) {
  std::vector<std::string> items;
  for (char& c : list)
    if (c == ' ' || c == '\t' || c == ',') c = ';';
  std::string rest = list;
  while (!rest.empty()) {
    std::string item = Trim(SplitFirst(rest, ";"));
    const std::string lower = ToLower(item);
    const bool shortMessage = item.size() > 6 && (lower.ends_with("@sms") || lower.ends_with("@voice"));
    if ((item.size() >= 5 && IsEmailAddress(item)) || shortMessage) items.push_back(item);
  }
  return items;
}

std::string JoinedLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// The values of the mail's own texts: %email% stands for its recipients
// where the caller named them.
VariableOptions RecipientValues(const MailComposition& request) {
  VariableOptions vars;
  vars.EmailAddress = request.EmailAddress;
  return vars;
}

// The text to speak: VoiceText as one line with the job's values, then the
// PDF's text for "%pdftext%". The document's text goes in last, as it
// stands: a "%" in it is never read as a placeholder.
std::string VoiceMessageText(const Process& rt, JobState& job, const std::string& pdfFile,
                             const VariableOptions& vars) {
  const std::string text = OneLineText(JoinedLines(rt.settings.lines(S::VoiceText_Lines)));
  return ApplyPdfText(rt, job, pdfFile, ApplyVariables(rt, job, text, MailSenderUser(rt, job), vars));
}

// The body and subject of an SMS or voice message.
void SetShortMessage(const Process& rt, JobState& job, const MailComposition& request, MailMessage& m) {
  const Settings& s = rt.settings;
  const std::string sender = MailSenderUser(rt, job);
  const VariableOptions vars = RecipientValues(request);
  if (request.Kind == MailKind::Voice) {
    m.Text = ApplyVariables(rt, job, s.text(S::VoiceLanguageBox_Text), sender, vars) + "\r\n" +
             VoiceMessageText(rt, job, request.PdfFile, vars);
  } else {
    m.Text = ApplyVariables(rt, job, OneLineText(JoinedLines(s.lines(S::SMSText_Lines))), sender, vars);
  }
  m.Subject =
      ApplyVariables(rt, job, DefaultIfBlank(s.text(S::SMSSubject1_Text), request.Subject), sender, vars);
  m.Html = false;
}

std::string Extension(const std::string& path) {
  return fs::path(path).extension().string();
}

bool Exists(const std::string& path) {
  std::error_code ec;
  return !path.empty() && fs::is_regular_file(path, ec);
}

void SetSender(const Process& rt, JobState& job, MailMessage& m) {
  const std::string owner = job.identity.VariablesOwner;
  const std::string sender = MailSenderUser(rt, job);
  std::string name = GetUserField(rt.users, job.identity.JobOwnerLower, owner, "FullName");
  const std::string company = GetUserField(rt.users, job.identity.JobOwnerLower, owner, "Company");
  std::string address = GetUserField(rt.users, job.identity.JobOwnerLower, owner, "emailaddress");
  if (!EqualsIgnoreCase(sender, owner)) {
    WriteLog(rt, "Overrule user name [" + name + "] with:", LogDebug2);
    name = GetUserField(rt.users, job.identity.JobOwnerLower, sender, "FullName");
    WriteLog(rt, "User Name " + name, LogDebug2);
    WriteLog(rt, "Overrule e-mail address [" + address + "] with " + sender, LogDebug2);
    address = GetUserField(rt.users, job.identity.JobOwnerLower, sender, "emailaddress");
    WriteLog(rt, "E-Mail address: " + address, LogDebug2);
  }
  if (rt.brand.BrandMode == BrandKind::Invoice) {
    // The invoice brand mails in its vendor's name.
    address = rt.settings.text(S::BilvaneVendorEmail_Text);
    name = rt.settings.text(S::BilvaneVendorContactName_Text);
  }
  if (!IsRecipientList(address)) {
    WriteLog(rt, "No valid e-mail address " + address + ", reverting to DEFAULT USER", LogDebug2);
    address = GetUserField(rt.users, job.identity.JobOwnerLower, "DEFAULT USER", "emailaddress");
    WriteLog(rt, "-> e-mail address = " + address, LogDebug2);
  }
  m.From = {Trim(name), Trim(address)};
  m.ReplyTo = m.From.Address;
  m.Organization = Trim(company).empty() ? Trim(name) : Trim(company);
}

// The body: includes filled before the job's values go in, so that a value
// captured from a document is never read as an include.
void SetBody(const Process& rt, JobState& job, const MailComposition& request, MailMessage& m) {
  const std::string sender = MailSenderUser(rt, job);
  const VariableOptions vars = RecipientValues(request);
  auto expand = [&](std::string_view text) { return ApplyVariables(rt, job, text, sender, vars); };
  const std::string bodyFile = NativePath(StripDoubleQuotes(Trim(request.BodyFile)));
  std::string body;
  bool html = false;
  if (!bodyFile.empty() && Exists(bodyFile)) {
    const std::string folder = fs::path(bodyFile).parent_path().string();
    const MailFileGate gate = BodyFileGate(rt, job, folder);
    if (ContainsIgnoreCase(bodyFile, ".htm")) {
      // The item variables of the form: slots from 1 while they carry the XML flag.
      std::vector<std::string> items;
      const auto& definitions = job.VariableDefinitions;
      for (std::size_t slot = 1; slot < definitions.size() && definitions[slot].Xml; ++slot)
        if (!definitions[slot].XmlHeader) items.push_back(definitions[slot].Name);
      const std::string pdfBase =
          request.PdfFile.size() > 4 ? request.PdfFile.substr(0, request.PdfFile.size() - 4) : std::string();
      body = PrepareHtmlBody(bodyFile, gate, expand, pdfBase.empty() ? std::string() : pdfBase + ".xml", items);
      html = true;
    } else {
      body = expand(ApplyIncludes(ReadWholeFile(bodyFile).value_or(std::string()), folder, gate));
    }
  } else {
    std::string text;
    for (const std::string& line : request.RecordSettings.lines(rt.settings, S::MessageText_Lines))
      text += line + "\r\n";
    body = expand(ApplyIncludes(text, std::string(), BodyFileGate(rt, job, std::string())));
  }
  if (!html) html = ContainsIgnoreCase(body, "</html");
  // An installation no brand has renamed says what delivered the mail.
  if (rt.settings.text(S::EmailImage_Hint) == "E-Mail settings")
    body = AppendDeliveredViaFooter(body, rt.brand.DisplayName);
  m.Html = html;
  m.Text = body;
  if (html) {
    const MailFileGate gate =
        BodyFileGate(rt, job, bodyFile.empty() ? std::string() : fs::path(bodyFile).parent_path().string());
    for (std::string_view attribute : {"url", "src=", "href=", "value=", "background="})
      EmbedImagesSmtp(m, attribute, gate);
  }
}

}  // namespace

std::string MailFormName(const Process& rt, JobState& job) {
  const std::string& number = job.CurrentForm;
  for (const std::string& item : rt.settings.lines(S::Form_Items))
    if (StartsWith(item, number) && item.size() > 3) return Trim(item.substr(3));
  const std::string& current = rt.settings.text(S::Form_Text);
  return current.size() > 3 ? Trim(current.substr(3)) : std::string();
}

std::string MailSenderUser(const Process& rt, JobState& job) {
  const std::string user = Trim(rt.settings.text(S::SendMailUsing_Text));
  if (user.empty() || user == "CREATOR/OWNER") return job.identity.VariablesOwner;
  if (user.find('%') != std::string::npos) return ApplyVariables(rt, job, user, job.identity.VariablesOwner);
  return user;
}

MailFileGate BodyFileGate(const Process& rt, JobState& job, const std::string& templateFolder) {
  return [&rt, &job, templateFolder](const std::string& path) {
    return (!templateFolder.empty() && IsInsideFolder(templateFolder, path)) || IsAllowedAttachmentFile(rt, job, path);
  };
}

std::string ExtraAttachmentName(const std::string& path) {
  std::string name = fs::path(path).filename().string();
  ReplaceAllIgnoreCase(name, "(s).", ".");
  ReplaceAllIgnoreCase(name, "(a).", ".");
  return name;
}

Outcome ComposeMail(const Process& rt, JobState& job, const MailComposition& request, MailMessage& m) {
  m = MailMessage{};
  const std::string sender = MailSenderUser(rt, job);
  const VariableOptions vars = RecipientValues(request);
  m.To = AddressItems(ApplyVariables(rt, job, request.To, sender, vars));
  m.Cc = AddressItems(ApplyVariables(rt, job, request.Cc, sender, vars));
  m.Bcc = AddressItems(ApplyVariables(rt, job, request.Bcc, sender, vars));
  if (m.To.empty() && m.Cc.empty() && m.Bcc.empty())
    return Outcome::Failed("No valid e-mail address in \"" + request.To + "\"");
  m.Charset = XmlTextEncoding(rt.settings);
  if (request.Kind != MailKind::Email) {
    SetShortMessage(rt, job, request, m);
    SetSender(rt, job, m);
    return {};
  }
  m.Subject = ApplyVariables(rt, job, request.Subject, sender, vars);
  SetBody(rt, job, request, m);
  WriteLog(rt, std::string("Content type:") + (m.Html ? "text/html" : "text/plain"), LogDebug3);

  std::string base = Trim(request.AttachmentBaseName);
  if (base.empty()) base = Trim(ApplyVariables(rt, job, rt.settings.text(S::PDFDisplayName_Text), sender, vars));
  if (base.empty()) base = ApplyVariables(rt, job, MailFormName(rt, job), sender, vars);
  if (base.empty()) base = "Document";
  const Settings& s = rt.settings;
  const bool invoiceBrand = rt.brand.BrandMode == BrandKind::Invoice;
  // The second invoice brand mails the invoice's data and its image, never the PDF.
  const bool invoiceData = invoiceBrand && rt.brand.BrandSubMode == 2;
  // The job's companion files beside the PDF (PDF base + extension).
  const std::string pdfBase =
      request.PdfFile.size() > 4 ? request.PdfFile.substr(0, request.PdfFile.size() - 4) : std::string();
  const std::string mp3Name = Trim(ApplyVariables(rt, job, s.text(S::MP3DisplayName_Text), sender, vars));
  if (!pdfBase.empty() && s.checked(S::MP3Btn_Down)) {
    WriteLog(rt, "Text to MP3 in", LogDebug4);
    TextToMp3(rt, VoiceMessageText(rt, job, request.PdfFile, vars),
              ApplyVariables(rt, job, s.text(S::VoiceLanguageBox_Text), sender, vars),
              pdfBase + ".mp3");
    WriteLog(rt, "Text to MP3 out", LogDebug4);
  }
  if (s.checked(S::PDFBtn_Down) && !invoiceData && Exists(request.PdfFile)) {
    // Signed before it is attached: the signature may carry the companions.
    SignMailDocuments(rt, job, request.PdfFile, base, mp3Name, m.Subject, request.EmailAddress);
    const std::string name = base + Extension(request.PdfFile);
    m.Attachments.push_back({request.PdfFile, name, name});
  }
  struct Companion {
    bool wanted;
    const char* extension;
  };
  const Companion companions[] = {{s.checked(S::XMLBtn_Down) || invoiceBrand, ".xml"},
                                  {s.checked(S::XLSBtn_Down), ".xls"},
                                  {s.checked(S::TXTBtn_Down), ".txt"},
                                  {s.checked(S::XLTBtn_Down), ".xlt"},
                                  {s.checked(S::TIFBtn_Down) || invoiceData, ".tif"},
                                  {s.checked(S::MP3Btn_Down) || invoiceData, ".mp3"}};
  // Companions the form wants inside the signed PDF are not attached again.
  const bool companionsEmbedded = FormSigningChoice(rt).RemoveAttachmentsWhenEmbedded;
  for (const Companion& c : companions) {
    const std::string file = pdfBase + c.extension;
    if (companionsEmbedded || pdfBase.empty() || !c.wanted || !Exists(file)) continue;
    std::string name = base + c.extension;
    if (std::string_view(c.extension) == ".mp3" && !mp3Name.empty()) name = mp3Name + c.extension;
    m.Attachments.push_back({file, name, name});
  }
  std::string taken;
  for (const std::string& file : request.ExtraAttachments) {
    const std::string lower = ToLower(fs::path(file).filename().string());
    if (!Exists(file) || lower.find("(a).pdf") != std::string::npos) continue;
    if (request.ConfineExtraAttachments && !CheckAttachmentAllowed(rt, job, file)) continue;
    if (taken.find("\t" + file + "\t") != std::string::npos) continue;
    taken += "\t" + file + "\t";
    const std::string name = ExtraAttachmentName(file);
    m.Attachments.push_back({file, name, name});
  }

  SetSender(rt, job, m);
  m.ReadReceipt = request.ReadReceipt;
  if (m.ReadReceipt) WriteLog(rt, "read receipt to " + m.From.Address, LogDebug3);
  m.Priority = static_cast<int>(rt.settings.value(S::EmailPriority_ItemIndex, 2));
  return {};
}

}  // namespace zorv
