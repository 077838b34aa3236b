// Short messages that leave without a mail server: an SMS through the HTTP
// gateway, a voice call job for the voice calling program.
#pragma once

#include <string>

#include "core/runtime.h"
#include "delivery/mail_message.h"

namespace zorv {

// Sends the composed message to its first To entry (number "@" kind): the
// error text, empty on success.
std::string SendSmsOrVoice(Runtime& rt, const MailMessage& message);

}  // namespace zorv
