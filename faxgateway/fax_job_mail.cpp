#include "faxgateway/fax_job_mail.h"

#include <cctype>

#include "common/text/text_helpers.h"
#include "delivery/mail/mime_writer.h"

namespace zorv::faxgateway {
namespace {

// Replaces every occurrence (any case) without scanning what was inserted.
std::string ReplacedOnce(std::string_view text, std::string_view search, std::string_view value) {
  std::string out;
  const std::string lower = ToLower(text);
  const std::string needle = ToLower(search);
  std::size_t at = 0;
  for (std::size_t found; (found = lower.find(needle, at)) != std::string::npos; at = found + needle.size())
    out += std::string(text.substr(at, found - at)) + std::string(value);
  return out + std::string(text.substr(at));
}

}  // namespace

std::string ExpandFaxJobVariables(std::string_view text, const faxqueue::FaxJob& job, const FaxNumberRules& rules) {
  const std::string number = NormaliseFaxNumber(job.RecipientNumber, rules);
  std::string out(text);
  out = ReplacedOnce(out, "%faxnumber%", number);
  out = ReplacedOnce(out, "%fax%", number);
  out = ReplacedOnce(out, "%subject%", job.Subject);
  out = ReplacedOnce(out, "%emailaddress%", job.Sender.Email);
  out = ReplacedOnce(out, "%email%", job.Sender.Email);
  out = ReplacedOnce(out, "%emailfrom%", job.Sender.Email);
  return out;
}

MailMessage FaxMail(const std::string& from, const std::string& to, const std::string& subject,
                    const std::string& body, const faxqueue::FaxJob& job, const std::string& tiff) {
  MailMessage m;
  std::string sender = Trim(from);
  if (sender.empty()) sender = job.Sender.Email;
  m.From.Address = sender;
  m.ReplyTo = sender;
  m.To = {Trim(to)};
  m.Subject = Trim(subject);
  m.Organization = job.Sender.Company;
  m.Text = body;
  m.Attachments.push_back({tiff, "document.tif", "document.tif"});
  return m;
}

SmtpAccount GatewaySmtpAccount(const GatewaySettings& settings) {
  SmtpAccount a;
  a.Host = settings.SmtpHost;
  a.Port = settings.SmtpPort;
  a.User = settings.SmtpUserId;
  a.Password = settings.SmtpPassword;
  a.Profile = SmtpProfile::StartTlsWhenOffered;
  return a;
}

FaxMailDelivery DeliverFaxMail(const MailMessage& message, const SmtpAccount& account,
                               const std::function<void()>& handedOver) {
  FaxMailDelivery delivery;
  if (message.To.empty() || Trim(message.To.front()).empty()) {
    delivery.Error = "TO not specified.";
    return delivery;
  }
  std::string bytes;
  if (Outcome written = WriteMimeMessage(message, NewMimeStamp(message), bytes); written.failed()) {
    delivery.Error = written.Failure;
    return delivery;
  }
  const auto progress = [&](std::size_t position, std::size_t total) {
    if (position < total || delivery.HandedOver) return;
    delivery.HandedOver = true;
    if (handedOver) handedOver();
  };
  // The server's replies: the first one after the whole message tells
  // whether it took the message.
  const auto trace = [&](const std::string& line) {
    const bool reply = line.size() >= 3 && std::isdigit(static_cast<unsigned char>(line[0])) &&
                       std::isdigit(static_cast<unsigned char>(line[1])) &&
                       std::isdigit(static_cast<unsigned char>(line[2]));
    if (reply && delivery.HandedOver && delivery.Answer.empty()) delivery.Answer = line;
  };
  delivery.Error =
      SendSmtpMessage(account, message.From.Address, EnvelopeRecipients(message), bytes, trace, progress);
  return delivery;
}

std::string SendFaxMail(const MailMessage& message, const SmtpAccount& account) {
  return DeliverFaxMail(message, account, {}).Error;
}

}  // namespace zorv::faxgateway
