/*
 * Turns an account into an smtp or smtps URL, runs one curl transfer against it and returns an
 * error text or nothing. The host is checked before it enters the URL. Options that depend on the
 * profile and the user are set on the session's handle after Configure and before Perform.
 */
#include "delivery/mail/smtp_login_check.h"

#include "common/text/text_helpers.h"
#include "platform/net/curl_library.h"

namespace zorv {

std::string CheckSmtpLogin(const SmtpAccount& account) {
  const std::string host = Trim(account.Host);
  if (host.empty()) return "No SMTP host";
  // The host is pasted into a URL, so characters such as '/', '@' and '?' that would cut its host
  // part short are turned away.
  for (char c : host)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
          c == '_' || c == ':' || c == '[' || c == ']'))
      return "Invalid SMTP host " + host;
  const char* scheme = account.Profile == SmtpProfile::ImplicitTls ? "smtps://" : "smtp://";
  // A bare IPv6 address needs brackets, or its colons would run into the port: "::1" with port 587
  // becomes "[::1]:587".
  const bool ipv6 = host.find(':') != std::string::npos && host.front() != '[';
  const std::string url =
      scheme + (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(account.Port > 0 ? account.Port : 25);
  net::CurlSession session;
  net::TransferOptions options;
  options.Limits = account.Limits;
  options.Tls = account.Tls;
  options.Proxy.Url = std::string();
  options.User = Trim(account.User);
  options.Password = account.Password;
  if (Outcome configured = session.Configure(url, options); configured.failed()) return configured.Failure;
  CURL* h = session.handle();
  const net::CurlLibrary& curl = session.library();
  if (account.Profile == SmtpProfile::StartTls) curl.curl_easy_setopt(h, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
  if (account.Profile == SmtpProfile::StartTlsWhenOffered)
    curl.curl_easy_setopt(h, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_TRY));
  if (!options.User.empty()) curl.curl_easy_setopt(h, CURLOPT_LOGIN_OPTIONS, "AUTH=LOGIN;AUTH=PLAIN");
  // Without a sender or recipients libcurl sends the custom command alone.
  curl.curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, "NOOP");
  session.CollectDownload(64 * 1024);
  std::string lastError;
  session.SetTrace([&lastError](const std::string& line) {
    // The last 4xx or 5xx line wins, so the returned text can end with the server's own reason.
    if (line.size() >= 4 && (line[0] == '4' || line[0] == '5')) lastError = line;
  });
  const net::TransferResult result = session.Perform();
  if (result.ok()) return {};
  if (result.Code == CURLE_USE_SSL_FAILED) return "TLS not available";
  return lastError.empty() ? result.Error : result.Error + ": " + lastError;
}

}  // namespace zorv
