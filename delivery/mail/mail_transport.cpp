#include "delivery/mail/mail_transport.h"

#include <chrono>
#include <thread>

#include "common/text/text_helpers.h"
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

namespace {

// The session's URL, time limits, TLS and login as every SMTP session of
// the account has them.
Outcome ConfigureSmtpSession(const SmtpAccount& account, net::CurlSession& session) {
  const std::string host = Trim(account.Host);
  if (host.empty()) return Outcome::Failed("No SMTP host");
  if (!IsHostName(host)) return Outcome::Failed("Invalid SMTP host " + host);
  const char* scheme = account.Profile == SmtpProfile::ImplicitTls ? "smtps://" : "smtp://";
  const bool ipv6 = host.find(':') != std::string::npos && host.front() != '[';
  const std::string url =
      scheme + (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(account.Port > 0 ? account.Port : 25);
  net::TransferOptions options;
  options.Limits = account.Limits;
  options.Tls = account.Tls;
  options.Proxy.Url = std::string();  // mail goes to the server directly
  options.User = Trim(account.User);
  options.Password = account.Password;
  if (Outcome configured = session.Configure(url, options); configured.failed()) return configured;
  CURL* h = session.handle();
  const net::CurlLibrary& curl = session.library();
  if (account.Profile == SmtpProfile::StartTls) curl.curl_easy_setopt(h, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
  if (account.Profile == SmtpProfile::StartTlsWhenOffered)
    curl.curl_easy_setopt(h, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_TRY));
  if (!options.User.empty()) curl.curl_easy_setopt(h, CURLOPT_LOGIN_OPTIONS, kLoginMechanisms);
  return {};
}

std::string SessionError(const net::TransferResult& result, const LoginReplies& replies) {
  if (result.Code == CURLE_USE_SSL_FAILED) return "TLS not available";
  if (result.Code == CURLE_LOGIN_DENIED) return replies.Reason(result.Error);
  return result.Error;
}

// Says goodbye on a connect-only session and waits briefly for the reply;
// the session is over either way.
void SendQuit(net::CurlSession& session) {
  const net::CurlLibrary& curl = session.library();
  CURL* h = session.handle();
  constexpr std::string_view quit = "QUIT\r\n";
  std::size_t sent = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (sent < quit.size() && std::chrono::steady_clock::now() < deadline) {
    std::size_t n = 0;
    const CURLcode code = curl.curl_easy_send(h, quit.data() + sent, quit.size() - sent, &n);
    if (code == CURLE_AGAIN) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      continue;
    }
    if (code != CURLE_OK) return;
    sent += n;
  }
  char reply[256];
  while (std::chrono::steady_clock::now() < deadline) {
    std::size_t n = 0;
    const CURLcode code = curl.curl_easy_recv(h, reply, sizeof reply, &n);
    if (code == CURLE_AGAIN) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      continue;
    }
    return;  // the reply, the end of the connection or an error
  }
}

}  // namespace

std::string ProbeSmtpServer(const SmtpAccount& account, const net::TraceSink& trace) {
  net::CurlSession session;
  if (Outcome configured = ConfigureSmtpSession(account, session); configured.failed()) return configured.Failure;
  const net::CurlLibrary& curl = session.library();
  curl.curl_easy_setopt(session.handle(), CURLOPT_CONNECT_ONLY, 1L);
  LoginReplies replies;
  session.SetTrace([&replies, &trace](const std::string& line) {
    replies.Hear(line);
    if (trace) trace(line);
  });
  const net::TransferResult result = session.Perform();
  if (!result.ok()) return SessionError(result, replies);
  SendQuit(session);
  return {};
}

std::string SendSmtpMessage(const SmtpAccount& account, const std::string& envelopeFrom,
                            const std::vector<std::string>& recipients, const std::string& bytes,
                            const net::TraceSink& trace, const net::UploadProgress& progress) {
  net::CurlSession session;
  if (Outcome configured = ConfigureSmtpSession(account, session); configured.failed()) return configured.Failure;
  if (recipients.empty()) return "No recipient";
  CURL* h = session.handle();
  const net::CurlLibrary& curl = session.library();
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
  return SessionError(result, replies);
}

}  // namespace zorv
