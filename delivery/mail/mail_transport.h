// Sending a composed message over SMTP through the shared libcurl layer:
// plain, STARTTLS required, or implicit TLS.
#pragma once

#include <string>
#include <vector>

#include "platform/net/curl_session.h"

namespace zorv {

// StartTlsWhenOffered upgrades when the server offers STARTTLS and goes on
// in the clear when it does not.
enum class SmtpProfile { Plain, StartTls, StartTlsWhenOffered, ImplicitTls };

struct SmtpAccount {
  std::string Host;
  int Port = 25;
  std::string User;      // a login (LOGIN, else PLAIN) when set
  std::string Password;  // never logged
  SmtpProfile Profile = SmtpProfile::Plain;
  net::TlsOptions Tls;
  net::TimeLimits Limits;
};

// The profile for a port when TLS is wanted: 465 and 466 speak TLS from the
// first byte (STARTTLS there would wait for a greeting that never comes),
// every other port upgrades after the greeting.
SmtpProfile TlsProfileForPort(int port);

// Hands `bytes` (the whole message, From first) to the server for the
// envelope; the error text, empty on success. A server that offers no TLS
// where TLS is required gets nothing: "TLS not available".
std::string SendSmtpMessage(const SmtpAccount& account, const std::string& envelopeFrom,
                            const std::vector<std::string>& recipients, const std::string& bytes,
                            const net::TraceSink& trace = {}, const net::UploadProgress& progress = {});

// Opens a session with the server as a send would (greeting, EHLO or HELO,
// TLS as the profile says, the login when a user is set) and ends it with
// QUIT, sending nothing; the error text, empty when all of it succeeded.
std::string ProbeSmtpServer(const SmtpAccount& account, const net::TraceSink& trace = {});

}  // namespace zorv
