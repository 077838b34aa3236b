// Composition of a job's mail: sender from the users table, recipients,
// subject and body with the job's values, the PDF and further attachments,
// pictures of an HTML body carried inline.
#pragma once

#include <string>
#include <vector>

#include "common/outcome.h"
#include "core/runtime.h"
#include "core/settings/setting_overrides.h"
#include "delivery/mail/html_mail_body.h"
#include "delivery/mail/mail_message.h"

namespace zorv {

// What a message is: a mail, or a short message to a phone (SMS, voice)
// sent as mail to a gateway or handed to the SMS and voice senders.
enum class MailKind { Email, Sms, Voice };

struct MailComposition {
  std::string To, Cc, Bcc;  // addresses separated by ';'
  std::string Subject;
  std::string BodyFile;  // an HTML template or a text file; blank: MessageText
  std::string PdfFile;   // blank or missing: no PDF
  // The PDF's name without extension; blank: PDFDisplayName, then the form name.
  std::string AttachmentBaseName;
  std::vector<std::string> ExtraAttachments;
  // Extra attachments named by a document come only from the allowed folders.
  bool ConfineExtraAttachments = true;
  bool ReadReceipt = false;
  // A short message: the SMS or voice text as its plain body, the SMS
  // subject, nothing attached.
  MailKind Kind = MailKind::Email;
  // What %email% and %emaildomain% stand for in the texts of the mail.
  std::string EmailAddress;
  // Settings the record uses in place of the loaded ones (a fax sent to the
  // mail-to-fax gateway has the fax memo as its message text).
  SettingOverrides RecordSettings;
};

// The user whose users-table row signs the mail: SendMailUsing, or the job's
// owner for "CREATOR/OWNER".
std::string MailSenderUser(const Process& rt, JobState& job);

// The current form's name from the form list ("07 Invoice" -> "Invoice").
std::string MailFormName(const Process& rt, JobState& job);

// The folders a body may read files from: the template's own folder and the
// allowed attachment folders.
MailFileGate BodyFileGate(const Process& rt, JobState& job, const std::string& templateFolder);

// The attachment's name: "(s)." and "(a)." (any case) become "." in the file
// name only, never in the folders above it.
std::string ExtraAttachmentName(const std::string& path);

// Fills `message`; failed when nothing can be sent (no valid recipient).
Outcome ComposeMail(const Process& rt, JobState& job, const MailComposition& request, MailMessage& message);

}  // namespace zorv
