// The mail that carries one queued fax to the mail-to-fax service: the
// gateway's texts with the job's values, the fax image as "document.tif".
#pragma once

#include <functional>
#include <string>

#include "delivery/fax/fax_number.h"
#include "delivery/mail/mail_message.h"
#include "delivery/mail/mail_transport.h"
#include "faxgateway/gateway_settings.h"
#include "platform/faxqueue/fax_job.h"

namespace zorv::faxgateway {

// %faxnumber% and %fax% (the recipient's number as dialled), %subject%,
// %emailaddress%, %email% and %emailfrom% (the sender's address), replaced
// in this order, any case, inserted text never scanned again.
std::string ExpandFaxJobVariables(std::string_view text, const faxqueue::FaxJob& job, const FaxNumberRules& rules);

// The message: From `from` (trimmed; blank: the job sender's address), the
// same as Reply-To, `to` as the one recipient, the job sender's company as
// Organization, the body as plain text, `tiff` attached as "document.tif".
MailMessage FaxMail(const std::string& from, const std::string& to, const std::string& subject,
                    const std::string& body, const faxqueue::FaxJob& job, const std::string& tiff);

// The account of the settings: AUTH when a user is set, STARTTLS whenever
// the server offers it.
SmtpAccount GatewaySmtpAccount(const GatewaySettings& settings);

// How far one sending came.
struct FaxMailDelivery {
  std::string Error;        // empty: the server accepted the mail
  bool HandedOver = false;  // every byte of the message went to the server
  std::string Answer;       // the server's first reply after that; empty when none came
  // The server answered the whole message with a refusal: it does not have it.
  bool Refused() const { return !Answer.empty() && (Answer[0] == '4' || Answer[0] == '5'); }
};

// Writes and sends the message. `handedOver` runs once the message's last
// byte is handed to the SMTP connection, before the end of its data goes
// out: from then on the server may have accepted it.
FaxMailDelivery DeliverFaxMail(const MailMessage& message, const SmtpAccount& account,
                               const std::function<void()>& handedOver);
// The same without that point; the error text, empty on success.
std::string SendFaxMail(const MailMessage& message, const SmtpAccount& account);

}  // namespace zorv::faxgateway
