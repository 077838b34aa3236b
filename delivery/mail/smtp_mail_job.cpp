/*
 * Takes one mail, SMS or voice message of a record from its request to its log row. The order is
 * fixed: brand presets, copy name, variables, recipients and their marks, then composing, optional
 * signing, sending with retries and a closing row. Marks on the To items decide both the signing
 * and the SMTP account, so they are read before either is needed. An empty `error` stands for
 * success and picks the closing row. Refused recipients get rows of their own and do not hold up
 * the others.
 */
#include "delivery/mail/smtp_mail_job.h"

#include <optional>
#include <thread>

#include "common/folder_names.h"
#include "common/files/path_rules.h"
#include "common/text/text_helpers.h"
#include "common/files/whole_file.h"
#include "core/settings/derived_settings.h"
#include "core/log/job_log.h"
#include "core/tables/recipient_addresses.h"
#include "core/tables/users_table.h"
#include "core/job/variable_engine.h"
#include "delivery/signing/document_signing.h"
#include "delivery/mail/html_mail_body.h"
#include "delivery/mail/invoice_mail_presets.h"
#include "delivery/mail/mail_composition.h"
#include "delivery/mail/mail_recipients.h"
#include "delivery/signing/signing_handover.h"
#include "delivery/phone/sms_voice_gateway.h"
#include "delivery/mail/smtp_sender.h"

namespace zorv {
namespace {

// A send error that starts with this ends the tries at once. The prefix is cut off before the text
// is logged: "stop error: mailbox gone" becomes "mailbox gone".
constexpr std::string_view kStopError = "stop error:";

std::string Joined(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& item : items) text += (text.empty() ? "" : ";") + item;
  return text;
}

// Adds the addresses of `item` to `addresses`, or the item to `refused`
// when it is not made of well-formed addresses only.
void TakeRecipient(const std::string& item, std::vector<std::string>& addresses, std::vector<std::string>& refused) {
  if (std::optional<std::vector<std::string>> taken = RecipientAddresses(item))
    addresses.insert(addresses.end(), taken->begin(), taken->end());
  else refused.push_back(item);
}

// The addresses of CC or BCC entries; the overrule address, when it is one,
// stands in for each entry that is one.
std::vector<std::string> CopyEntries(const std::string& list, const std::string& overrule,
                                     std::vector<std::string>& refused) {
  std::vector<std::string> entries;
  // The swap is made entry by entry, so two valid CC entries yield the overrule address twice. An
  // entry that is no recipient list keeps its own text, which TakeRecipient then judges.
  for (const std::string& entry : ListItems(list))
    TakeRecipient(IsRecipientList(overrule) && IsRecipientList(entry) ? overrule : entry, entries, refused);
  return entries;
}

// The SMS text of a row: the body with CR and LF as blanks.
std::string ShortMessageText(std::string text) {
  for (char& c : text)
    if (c == '\r' || c == '\n') c = ' ';
  return text;
}

// The signing service failed before it could handle the mail itself: the
// mail goes to the sender only, saying so.
void SigningFailed(const Process& rt, JobState& job, MailMessage& message, const std::string& why) {
  WriteLog(rt, "Error: " + why, LogDetail);
  ReturnUnsignedMailToSender(rt, job, message, message.Subject);
}

// The invoice brand's mails: subject and attachment name from the
// installation's settings, in sub-mode 2 also its client's address.
void ApplyInvoicePresets(const Process& rt, MailRequest& mail) {
  if (rt.brand.BrandMode != BrandKind::Invoice) return;
  if (rt.brand.BrandSubMode == 1) {
    // The subject is replaced even when the setting is blank, while a blank attachment name keeps
    // the one from the request.
    mail.Subject = rt.settings.text(S::BilvaneMailSubject1_Text);
    const std::string name = Trim(rt.settings.text(S::BilvaneMailAttachmentName1_Text));
    if (!name.empty()) mail.AttachmentDisplayName = name;
  }
  if (rt.brand.BrandSubMode == 2) {
    mail.Subject = rt.settings.text(S::BilvaneMailSubject2_Text);
    mail.AttachmentDisplayName = "Document";
    const std::string to = InvoiceMailPresetOf(rt).To;
    if (!to.empty()) mail.Recipients = to;
  }
}

// How far a mail has gone to the server, in whole kilobytes.
std::string MailProgressLine(std::string_view to, std::size_t position, std::size_t total) {
  // Both divisions round down: 1535 bytes show as 1 kB.
  return "Sending mail to " + std::string(to) + " (" + std::to_string(position / 1024) + " kB of " +
         std::to_string(total / 1024) + " kB)";
}

// Who a sent mail went to in the log: the recipients, or in the second
// invoice brand the invoice and its customer.
std::string SentMailNamed(const Process& rt, JobState& job, const std::string& recipientText,
                          const std::string& sender) {
  if (rt.brand.BrandMode != BrandKind::Invoice || rt.brand.BrandSubMode != 2) return recipientText;
  std::string customer = Trim(ApplyVariables(rt, job, "%customercompanyname%", sender));
  if (customer.empty()) {
    std::string address = ApplyVariables(rt, job, "%customeraddress%", sender);
    customer = TakeFirstLine(address);
  }
  return "Invoice: " + ApplyVariables(rt, job, "%invoicenumber%", sender) + " - " + customer;
}

}  // namespace

AddressMarks ReadAddressMarks(std::string item, bool signable, bool signRequested, const std::string& form) {
  AddressMarks marks;
  marks.SignRequested = signRequested;
  const std::string defaultType = "0" + form;
  // Marks are looked up in this copy, but the offsets found are used on `item`, so both must have
  // the same length.
  std::string upper = ToUpper(item);
  if (upper.find("$SSL$") != std::string::npos) marks.Secure = true;
  if (signable) {
    const std::size_t at = upper.find("$SIG");
    if (at != std::string::npos) marks.SignRequested = true;
    // "$SIG" fills four places, the type three, and the closing '$' stands at offset 7. "$SIG007$"
    // gives number 7, padded back to "007", and all eight characters are erased. With "000", or
    // three characters that are no integer, form "12" gives the default "012".
    if (at != std::string::npos && at + 7 < item.size() && item[at + 7] == '$') {
      const std::string digits = item.substr(at + 4, 3);
      const long long number = IsInteger(digits) ? ToIntDef(digits, 0) : 0;
      marks.SigningType = number == 0 ? defaultType : PadLeft(std::to_string(number % 1000), 3, '0');
      marks.TypeNamed = true;
      item.erase(at, 8);
    } else if (marks.SignRequested) {
      marks.SigningType = defaultType;
    }
  }
  for (std::string_view mark : {"$SIG$SSL$", "$SSL$SIG$", "$SSL$", "$SIG$"}) ReplaceAllIgnoreCase(item, mark, "");
  marks.Address = Trim(item);
  return marks;
}

bool SendMailViaSmtp(Runtime& rt, RecordDelivery& record, const MailRequest& request) {
  MailRequest mail = request;
  ApplyInvoicePresets(rt, mail);
  Settings& s = rt.settings;
  JobState& job = rt.job;
  const std::string sender = MailSenderUser(rt, rt.job);

  // The name is drawn once, ahead of the send loop, so that all tries share one copy and one
  // number. A failure is only logged: MailCopy has been cleared by then, and the mail goes out
  // without a copy.
  if (Outcome named = NextEmlCopyName(rt, rt.job, record.MailCopy); named.failed())
    WriteLog(rt, named.Failure, LogNormal);
  const std::string copy = record.MailCopy;

  std::string subject = ApplyVariables(rt, rt.job, mail.Subject, sender);
  if (rt.brand.BrandMode == BrandKind::Invoice && rt.brand.BrandSubMode == 1 && StartsWith(subject, "{}{}{")) {
    WriteLog(rt, "no customer information present", LogDebug1);
    subject = "Admin";
  }
  {
    // "NO CC" and "NO BCC" are blanked for the log line only; `mail` still carries them into
    // ResolveMailRecipients.
    const std::string cc = mail.Cc == "NO CC" ? "" : mail.Cc;
    const std::string bcc = mail.Bcc == "NO BCC" ? "" : mail.Bcc;
    WriteLog(rt,
             " - Send (SMTP) mail \"" + subject + "\" to \"" + mail.Recipients + "\"" +
                 (Trim(cc).empty() ? "" : " with a CC to " + cc) + (Trim(bcc).empty() ? "" : " with a BCC to " + bcc),
             LogDebug2);
  }
  MailRecipients recipients = ResolveMailRecipients(rt, rt.job, mail);
  subject = ApplyVariables(rt, rt.job, subject, sender);
  const std::string bodyFile = ApplyVariables(rt, rt.job, mail.BodyFile, sender);
  const std::string attachmentList = ApplyVariables(rt, rt.job, mail.AttachmentList, sender);
  // The overrule address replaces the whole To list before the kind and the marks are read, so it
  // also decides whether this is a mail, an SMS or a voice message and whether signing applies.
  if (IsRecipientList(mail.Overrule)) recipients.To = mail.Overrule;

  const MailKind kind = MailKindOf(rt, recipients.To);
  const bool shortMessage = kind != MailKind::Email;
  const bool signable = s.checked(S::PDFBtn_Down) && MailKindOfMarks(rt, recipients.To) == MailKind::Email;
  bool secure = false, signRequested = false;
  std::string signingType;
  std::vector<std::string> to, refused;
  for (const std::string& item : ListItems(recipients.To)) {
    // The signing request is handed in and taken back, so once an item asks for signing, the later
    // ones report it too. Secure starts as false for each item and therefore has to be or-ed into
    // `secure`.
    AddressMarks marks = ReadAddressMarks(item, signable, signRequested, job.CurrentForm);
    if (marks.Secure) WriteLog(rt, "Send secure SSL mail", LogDebug2);
    secure = secure || marks.Secure;
    signRequested = marks.SignRequested;
    if (!marks.SigningType.empty()) {
      signingType = marks.SigningType;
      if (!marks.TypeNamed) WriteLog(rt, "Sign the PDF file, signing type: " + signingType, LogDebug2);
    }
    // An item of marks alone ("$SSL$") names no recipient.
    if (!marks.Address.empty()) TakeRecipient(marks.Address, to, refused);
  }
  const std::vector<std::string> cc = CopyEntries(recipients.Cc, mail.Overrule, refused);
  const std::vector<std::string> bcc = CopyEntries(recipients.Bcc, mail.Overrule, refused);
  // A refused text goes nowhere, not even in part; the others still go.
  for (const std::string& item : refused)
    WriteMailRow(rt, rt.job, record, RecordError, RefusedRecipientInfo(item), subject, "Failed", "");
  // Ends early only when a refusal left all three lists empty. The rows above already report the
  // failure, so the result is true; with no refusal, empty lists go on to composing.
  if (!refused.empty() && to.empty() && cc.empty() && bcc.empty()) {
    // Handing the mail over would carry the same text to the desktop client.
    RemoveFile(SigningErrorReportPath(rt, rt.job));
    return true;
  }
  const std::string toText = Joined(to);
  const std::string recipientText = RecipientText(toText, cc, bcc);
  const bool fax = IsMailToFaxRecipient(rt, toText);

  MailComposition composition;
  composition.To = toText;
  composition.Cc = Joined(cc);
  composition.Bcc = Joined(bcc);
  composition.Subject = subject;
  composition.BodyFile = bodyFile;
  composition.PdfFile = mail.PdfFile;
  composition.AttachmentBaseName = mail.AttachmentDisplayName;
  composition.ReadReceipt = mail.ReadReceipt;
  composition.Kind = kind;
  composition.RecordSettings = record.overrides;
  composition.ExtraAttachments = TakeExtraAttachments(rt, record, fax, attachmentList);

  MailMessage message;
  std::string error;
  bool composed = false;
  // Composing can fail through its outcome or by throwing. Either way `composed` stays false, and
  // both the signing and the send loop are passed over.
  try {
    error = ComposeMail(rt, rt.job, composition, message).Failure;
    composed = error.empty();
  } catch (const std::exception& e) {
    error = e.what();
  }
  if (composed && signRequested && signable && !shortMessage && FileExists(mail.PdfFile)) {
    try {
      SignPdfByFolders(rt, rt.job, message, mail.PdfFile, signingType, subject);
    } catch (const std::exception& e) {
      // `error` is left untouched here, so the send loop still runs on `message` after a failed
      // signing.
      SigningFailed(rt, rt.job, message, e.what());
    }
  }

  const bool gateway = shortMessage && s.checked(S::UseSMS1_Checked) &&
                       StartsWithIgnoreCase(Trim(s.text(S::SMShttp_Text)), "http");
  // Voice messages always take the SendSmsOrVoice path. Another short message takes it only when
  // an http gateway is set up and switched on; otherwise it leaves as a mail through the SMTP
  // account, with the same retries as an ordinary one.
  const bool oneTry = gateway || kind == MailKind::Voice;
  const SmtpAccountChoice account = ChooseSmtpAccount(rt, rt.job, secure, false);
  // The plain sender tells how far the message has gone; the secure one
  // says nothing of it.
  net::UploadProgress progress;
  if (!account.SecureSender && !message.To.empty())
    progress = [&rt, to = message.To.front()](std::size_t position, std::size_t total) {
      WriteLogLine(rt, MailProgressLine(to, position, total));
    };
  // Five failures in a row mean four pauses, as there is no wait after the last try. `error` is
  // cleared each time, so a late success wipes out the earlier failures.
  for (int tries = 0; composed && tries < 5;) {
    error.clear();
    ++tries;
    try {
      if (oneTry) error = SendSmsOrVoice(rt, rt.job, message);
      else error = SendComposedMailKeeping(rt, rt.job, message, account.Account, copy, progress);
    } catch (const std::exception& e) {
      error = e.what();
      // An empty text would count as success, so an exception without one is given a text.
      if (error.empty()) error = "Unknown error";
    }
    if (StartsWith(error, kStopError)) {
      error = Trim(error.substr(kStopError.size()));
      break;
    }
    if (error.empty() || oneTry) break;
    if (tries < 5) std::this_thread::sleep_for(rt.MailRetryPause);
  }

  bool result = true;
  const std::string rowSubject = message.Subject.empty() ? subject : message.Subject;
  if (!error.empty()) {
    WriteLog(rt, " - Error sending mail/SMS to : (" + Trim(s.text(S::SMTPHost_Text)) + ") " + error, LogDetail);
    // A failed short message gets its row but leaves `result` true; only an ordinary mail turns it
    // false. The row names the part before '@', so "123@sms" shows as "123", and a text without
    // '@' is shown whole.
    if (shortMessage) {
      WriteMailRow(rt, rt.job, record, RecordError,
                   "Error \"" + error + "\" Sending SMS/Voice to: " + recipientText.substr(0, recipientText.find('@')),
                   rowSubject + " (" + Trim(OneLineText(message.Text)) + ")", "Failed", record.MailCopy);
    } else {
      WriteMailRow(rt, rt.job, record, RecordError, "Error  \"" + error + "\" Sending mail to: " + recipientText,
                   rowSubject, "Failed", record.MailCopy);
      result = false;
    }
  } else if (fax) {
    WriteLog(rt, " - Fax successfully sent to " + toText, LogDebug1);
    WriteMailRow(rt, rt.job, record, RecordFax, job.MailToFaxNumbers, rowSubject, "Sent to Email to Fax server",
                 record.MailCopy);
    rt.LastReadForm.clear();
  } else if (kind == MailKind::Voice) {
    WriteLog(rt, " - Voicemail successfully sent to " + recipientText, LogDebug1);
    WriteMailRow(rt, rt.job, record, RecordVoice, recipientText, rowSubject, "Sent to Voice client", record.MailCopy);
  } else if (kind == MailKind::Sms) {
    WriteLog(rt, " - SMS successfully sent to " + recipientText, LogDebug1);
    // For an SMS the row holds the message text where the other kinds put the subject.
    WriteMailRow(rt, rt.job, record, RecordSms, recipientText, ShortMessageText(message.Text), "Sent to SMS client",
                 record.MailCopy);
  } else {
    WriteLog(rt, " - E-Mail successfully sent to " + SentMailNamed(rt, rt.job, recipientText, sender), LogDebug1);
    WriteMailRow(rt, rt.job, record, RecordEmail, recipientText, rowSubject, "Sent to E-Mail client", record.MailCopy);
  }
  // Reached after success and failure alike. The early return for refused recipients removes the
  // report too, so neither way out leaves it behind.
  RemoveFile(SigningErrorReportPath(rt, rt.job));
  return result;
}

}  // namespace zorv
