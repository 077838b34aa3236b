// The mail that carries one queued fax to the mail-to-fax service: the
// gateway's texts with the job's values, the fax image as "document.tif".
#pragma once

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

// Writes and sends the message; the error text, empty on success.
std::string SendFaxMail(const MailMessage& message, const SmtpAccount& account);

}  // namespace zorv::faxgateway
