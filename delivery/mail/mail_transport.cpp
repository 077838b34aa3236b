#include "delivery/mail/mail_transport.h"

#include "common/text_helpers.h"
#include "delivery/mail/mime_header.h"
#include "platform/net/curl_library.h"

namespace zorv {
namespace {

// Host names and addresses only: a host setting cannot smuggle in a path,
// credentials or another scheme.
bool IsHostName(std::string_view host) {
  if (host.empty()) return false;
  for (char c : host)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
          c == '_' || c == ':' || c == '[' || c == ']'))
      return false;
  return true;
}

// "<address>" for the envelope, without anything that could end the command.
std::string EnvelopeAddress(std::string_view address) {
  std::string clean;
  for (char c : CleanHeaderValue(Trim(address)))
    if (c != '<' && c != '>') clean += c;
  return "<" + clean + ">";
}

// The mechanisms for a user-and-password login: LOGIN where the server
// offers it, else PLAIN. libcurl picks from those the server names.
constexpr const char* kLoginMechanisms = "AUTH=LOGIN;AUTH=PLAIN";

// What the server said that explains a refused login: its last error
// reply, and the mechanisms its greeting offered.
struct LoginReplies {
  std::string LastError;
  std::string Offered;

  void Hear(const std::string& line) {
    if (line.size() >= 4 && (line[0] == '4' || line[0] == '5')) LastError = line;
    if (line.size() > 9 && StartsWith(line, "250") && StartsWithIgnoreCase(line.substr(4), "AUTH "))
      Offered = Trim(line.substr(9));
  }
  std::string Reason(const std::string& error) const {
    if (!LastError.empty()) return error + ": " + LastError;
    if (!Offered.empty()) return error + ": no known authentication mechanism among AUTH " + Offered;
    return error;
  }
};

}  // namespace

SmtpProfile TlsProfileForPort(int port) {
  return port == 465 || port == 466 ? SmtpProfile::ImplicitTls : SmtpProfile::StartTls;
}

std::string SendSmtpMessage(const SmtpAccount& account, const std::string& envelopeFrom,
                            const std::vector<std::string>& recipients, const std::string& bytes,
                            const net::TraceSink& trace, const net::UploadProgress& progress) {
  const std::string host = Trim(account.Host);
  if (host.empty()) return "No SMTP host";
  if (!IsHostName(host)) return "Invalid SMTP host " + host;
  if (recipients.empty()) return "No recipient";
  const char* scheme = account.Profile == SmtpProfile::ImplicitTls ? "smtps://" : "smtp://";
  const bool ipv6 = host.find(':') != std::string::npos && host.front() != '[';
  const std::string url =
      scheme + (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(account.Port > 0 ? account.Port : 25);

  net::CurlSession session;
  net::TransferOptions options;
  options.Limits = account.Limits;
  options.Tls = account.Tls;
  options.Proxy.Url = std::string();  // mail goes to the server directly
  options.User = Trim(account.User);
  options.Password = account.Password;
  std::string error;
  if (!session.Configure(url, options, error)) return error;
  CURL* h = session.handle();
  const net::CurlLibrary& curl = session.library();
  if (account.Profile == SmtpProfile::StartTls) curl.curl_easy_setopt(h, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
  if (account.Profile == SmtpProfile::StartTlsWhenOffered)
    curl.curl_easy_setopt(h, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_TRY));
  if (!options.User.empty()) curl.curl_easy_setopt(h, CURLOPT_LOGIN_OPTIONS, kLoginMechanisms);
  const std::string from = EnvelopeAddress(envelopeFrom);
  curl.curl_easy_setopt(h, CURLOPT_MAIL_FROM, from.c_str());
  net::CurlList rcpt(nullptr, {&curl});
  for (const std::string& r : recipients) {
    curl_slist* next = curl.curl_slist_append(rcpt.get(), EnvelopeAddress(r).c_str());
    if (!next) return "Out of memory";
    rcpt.release();
    rcpt.reset(next);
  }
  curl.curl_easy_setopt(h, CURLOPT_MAIL_RCPT, rcpt.get());
  session.SetUpload(bytes);
  // The server's replies are heard also without a trace, so that a refused
  // login says why.
  LoginReplies replies;
  session.SetTrace([&replies, &trace](const std::string& line) {
    replies.Hear(line);
    if (trace) trace(line);
  });
  if (progress) session.SetUploadProgress(progress);
  net::TransferResult result = session.Perform();
  if (result.ok()) return {};
  if (result.Code == CURLE_USE_SSL_FAILED) return "TLS not available";
  if (result.Code == CURLE_LOGIN_DENIED) return replies.Reason(result.Error);
  return result.Error;
}

}  // namespace zorv
