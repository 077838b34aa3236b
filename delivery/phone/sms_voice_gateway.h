// SMS and voice calls instead of a mail server: an SMS is one HTTP(S)
// request to the provider's gateway, whose URL and body are templates of
// the settings (SMShttp, SMSPostData); a voice call is a job file for the
// voice program (common/handover/voice_job_file.h). The first recipient of the
// prepared message decides: "<number>@voice" (any case) is a voice call,
// "<number>@<anything else>" an SMS.
#pragma once

#include <string>
#include <string_view>

#include "common/handover/sms_gateway_text.h"
#include "core/runtime.h"
#include "delivery/mail/mail_message.h"

namespace zorv {

struct PhoneRecipient {
  std::string Number;  // the part before the first "@", trimmed
  bool Voice = false;
};
PhoneRecipient PhoneRecipientOf(std::string_view address);

struct SmsGatewayRequest {
  std::string Url;
  bool Post = false;
  std::string Body;
};
// The request for `number` and `text` from the templates, variables
// applied for the job owner: "%smsnumber%" is the number in international
// form and "%smstext%" the one-line text, URL-encoded in the URL and
// XML-escaped in the body.
SmsGatewayRequest BuildSmsGatewayRequest(const Process& rt, JobState& job, std::string_view number,
                                         std::string_view text);
// The URL as the log shows it: secrets of the query and the proxy password
// hidden.
std::string ShownGatewayUrl(const Process& rt, std::string_view url);

// Leaves a voice job for `number` from the text composed for voice (the
// voice on its first line, the message after it); the job file's path.
// Throws when no number can be drawn or the file cannot be written.
std::string LeaveVoiceJob(const Process& rt, JobState& job, std::string_view number, std::string_view composedText);

// Sends the prepared message as an SMS or leaves it as a voice job; the
// error text, empty on success. Never throws.
std::string SendSmsOrVoice(const Process& rt, JobState& job, const MailMessage& message);

}  // namespace zorv
