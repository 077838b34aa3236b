// Our own MIME writer: the exact bytes of a message, From first, CR LF line
// ends. A body alone is one part; inline pictures make it multipart/related;
// attachments put everything into multipart/mixed.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

#include "common/outcome.h"
#include "delivery/mail/mail_message.h"

namespace zorv {

// What makes each message unique; fixed in tests.
struct MimeStamp {
  std::string Date;       // RFC 5322 date
  std::string MessageId;  // without angle brackets
  std::string Boundary;   // prefix of the part boundaries
};

// A stamp for now: the date, <NewGuidHex>@<domain of the sender>, a fresh
// boundary.
MimeStamp NewMimeStamp(const MailMessage& message);
// "Sun, 13 Dec 2026 20:30:56 +0000" (English names whatever the locale).
std::string MailDate(std::time_t when);

// The message; failed when a file part cannot be read.
Outcome WriteMimeMessage(const MailMessage& message, const MimeStamp& stamp, std::string& out);

// The Content-Type of a file by its extension.
std::string MediaTypeOf(std::string_view fileName);

}  // namespace zorv
