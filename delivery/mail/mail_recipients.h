// What the two mail senders (SMTP from the job, the hand-over to the desktop
// mail client) decide alike: the kind of a message, the recipients after the
// overrules and user look-ups, and the main log rows of a mail.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/job/record_delivery.h"
#include "core/runtime.h"
#include "delivery/mail/mail_composition.h"
#include "delivery/mail/mail_request.h"

namespace zorv {

// SMS: the To text ends with the SMS domain (of more than three characters)
// or with "@sms"; voice: it holds "@voice". Case is ignored.
MailKind MailKindOf(const Process& rt, std::string_view to);
// The kind while the address marks are read, before the body is made: "@sms"
// counts only as the SMS domain itself, so an address there under another
// SMS domain has its marks read as a mail's and is an SMS from its body on.
MailKind MailKindOfMarks(const Process& rt, std::string_view to);

// A To text at the mail-to-fax gateway, or at the built-in fax service's
// address (there is none).
bool IsMailToFaxRecipient(const Process& rt, std::string_view to);

struct MailRecipients {
  std::string To, Cc, Bcc;  // ';'-separated texts, variables applied
};

// "NO CC"/"NO BCC" dropped, variables applied for the sender, "{079}" back
// to "/", the e-mail or fax overrule of the form, CC and BCC names looked up
// as users. A fax overrule fills the job's mail-to-fax numbers.
MailRecipients ResolveMailRecipients(const Process& rt, JobState& job, const MailRequest& mail);

// The items of a ';'-separated text, trimmed, without empty ones.
std::vector<std::string> ListItems(std::string_view text);

// The addresses of one recipient item: one or more parts separated by
// blanks or commas, each a well-formed e-mail address or an SMS or voice
// address. Nothing when any part is not one (a stray bracket, a line break,
// a header), so that no part of such a text reaches the server.
std::optional<std::vector<std::string>> RecipientAddresses(std::string_view item);

// The row of a recipient that was refused: what was asked for, and why.
std::string RefusedRecipientInfo(const std::string& item);

// The files a mail carries besides its PDF: the record's extra attachments
// (taken from the record, so a second try starts without them) and, unless
// it is a fax sent as ours with UseZORVFax, the lines of `attachmentList`.
std::vector<std::string> TakeExtraAttachments(const Process& rt, RecordDelivery& record, bool fax,
                                              const std::string& attachmentList);

// The recipients as the rows name them: To, then " CC: " and " BCC: " with
// the entries that were taken.
std::string RecipientText(const std::string& to, const std::vector<std::string>& cc,
                          const std::vector<std::string>& bcc);

// A main log row of the mail: code, now, owner, form/language, information,
// pages of the record (the job's when it names none), subject, no attention,
// status, computer, the mail's copy.
void WriteMailRow(const Process& rt, JobState& job, const RecordDelivery& record, int code, const std::string& info,
                  const std::string& subject, const std::string& status, const std::string& mailCopy);

}  // namespace zorv
