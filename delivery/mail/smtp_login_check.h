// Whether an SMTP account can be reached and logged in to: greeting, TLS as
// the profile says, login, NOOP, QUIT. Nothing is sent.
#pragma once

#include <string>

#include "delivery/mail/mail_transport.h"

namespace zorv {

// The error text; empty when the server took the login and the NOOP.
std::string CheckSmtpLogin(const SmtpAccount& account);

}  // namespace zorv
