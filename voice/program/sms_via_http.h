// The voice program's SMS test: one GET request to the SMS gateway, formed
// from the request line of the settings, judged by the same rules as the
// job process's SMS.
#pragma once

#include <string>
#include <string_view>

#include "voice/program/voice_settings.h"

namespace zorv::voice {

// The request for `number` and `text`: in `requestLine`, "%smsnumber%" (any
// case) becomes the URL-encoded number in the SMS gateway's international
// form and "%smstext%" the URL-encoded one-line text.
std::string SmsRequestUrl(std::string_view requestLine, std::string_view number, std::string_view text,
                          const VoiceSettings& settings);

// Sends the request; the error text, empty on success: the transfer's
// error, the gateway's reply when it does not hold SMSStatusOK, or "Unknown
// error (no reply from server): " and the request with its secrets masked.
std::string SendSmsViaHttp(std::string_view requestLine, std::string_view number, std::string_view text,
                           const VoiceSettings& settings);

}  // namespace zorv::voice
