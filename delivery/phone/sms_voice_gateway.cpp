/*
 * Delivers a short message in one of two ways: an SMS as an HTTP request to the configured
 * gateway, a voice message as a job file left on disk. SendSmsOrVoice is the way in and chooses by
 * the part of the address after '@'. Failures below it come as texts or exceptions, and it turns
 * both into one error text, empty for success. URLs are masked before they are logged.
 */
#include "delivery/phone/sms_voice_gateway.h"

#include <chrono>
#include <stdexcept>

#include "common/folder_names.h"
#include "common/files/path_rules.h"
#include "common/text/text_helpers.h"
#include "common/text/url_text.h"
#include "common/handover/voice_job_file.h"
#include "common/files/whole_file.h"
#include "common/text/xml_text.h"
#include "core/log/job_log.h"
#include "core/job/variable_engine.h"
#include "delivery/archive/output_sequence_counters.h"
#include "jobengine/analysis/recipient_checks.h"
#include "platform/net/http_request.h"

namespace zorv {
namespace {

constexpr std::size_t kReplyLimit = 1 << 20;
// A gateway gets a minute for its answer: an SMS job never hangs on it.
constexpr std::chrono::seconds kGatewayTimeLimit{60};

net::TransferOptions GatewayOptions(const Process& rt) {
  const Settings& s = rt.settings;
  net::TransferOptions options;
  options.Limits.Overall = kGatewayTimeLimit;
  options.Tls.VerifyPeer = !s.checked(S::SMSNoVerify_Checked);
  const std::string proxy = Trim(s.text(S::ProxyName_Text));
  // No proxy named: none, whatever the environment says.
  options.Proxy.Url = proxy.empty() ? std::string() : "http://" + proxy + ":" + std::to_string(s.value(S::ProxyPort_Value));
  // Credentials are set only along with a named proxy; without one the stored user and password
  // stay unused.
  if (!proxy.empty() && s.checked(S::ProxyBasicAuthentication_Checked)) {
    options.Proxy.User = s.text(S::ProxyUserName_Text);
    options.Proxy.Password = s.text(S::ProxyPassword_Text);
  }
  return options;
}

std::string SendSms(const Process& rt, JobState& job, const PhoneRecipient& to, const MailMessage& message) {
  const SmsGatewayRequest request = BuildSmsGatewayRequest(rt, job, to.Number, message.Text);
  const std::string shown = ShownGatewayUrl(rt, request.Url);
  WriteLog(rt, "SMS: " + shown, LogDebug4);

  net::HttpRequest http;
  http.Url = request.Url;
  http.Post = request.Post;
  http.Headers = {"Accept: text/html, */*"};
  http.UserAgent = "Mozilla/3.0 (compatible; Indy Library)";
  std::string staged;
  if (request.Post) {
    // The body is staged in the port's folder and sent from there.
    const std::string& portFolder = job.folders.PortTempFolder;
    staged = JoinPath(portFolder.empty() ? JoinPath(rt.folders.ProgramFolder, names::ZorvTemp) : portFolder, "sms.txt");
    // If staging fails, the function returns before anything is sent.
    if (!WriteWholeFile(staged, request.Body)) return "Cannot write " + staged;
    http.Body = ReadWholeFile(staged).value_or(request.Body);
  }
  std::string reply;
  const net::TransferResult result = net::SendHttpRequest(http, GatewayOptions(rt), kReplyLimit, reply);
  // The staged body is removed before the result is looked at, so a failed request leaves no
  // message text behind. For a request without a body `staged` is empty.
  if (!staged.empty()) RemoveFile(staged);
  if (!result.ok()) return DefaultIfBlank(result.Error, "Connection error");
  const std::string normalised = NormaliseGatewayReply(reply);
  // The checks run from transport to HTTP status to reply text. From status 400 on, the gateway's
  // own words are the error; a blank reply with status 404 gives "HTTP error 404".
  if (result.ResponseCode >= 400) {
    return DefaultIfBlank(Trim(normalised), "HTTP error " + std::to_string(result.ResponseCode));
  }
  return GatewayReplyError(normalised, rt.settings.text(S::SMSStatusOK_Text), shown);
}

}  // namespace

PhoneRecipient PhoneRecipientOf(std::string_view address) {
  std::string rest(address);
  PhoneRecipient r;
  // SplitFirst leaves the part after '@' in `rest`: "123@Voice" gives number "123" and Voice true,
  // as case does not matter.
  r.Number = Trim(SplitFirst(rest, "@"));
  r.Voice = ToLower(rest) == "voice";
  return r;
}

SmsGatewayRequest BuildSmsGatewayRequest(const Process& rt, JobState& job, std::string_view number,
                                         std::string_view text) {
  const Settings& s = rt.settings;
  const std::string owner = job.identity.VariablesOwner;
  const std::string international = SmsToInternational(rt, number);
  const std::string line = SmsLineText(text);
  SmsGatewayRequest request;
  // Variables are applied before the number and the text go in, so a variable name inside the
  // message itself is not expanded. The same order holds for the body below, where values are
  // escaped for XML instead of URL-encoded.
  request.Url = ApplyVariables(rt, job, Trim(s.text(S::SMShttp_Text)), owner);
  ReplaceAllIgnoreCase(request.Url, "%smsnumber%", UrlEncodeText(international));
  ReplaceAllIgnoreCase(request.Url, "%smstext%", UrlEncodeText(line));
  std::string body;
  // Blank lines at the start vanish, because no line break is added while `body` is empty: "",
  // "a", "b" become "a" and "b" joined by CR LF. A blank result keeps the request from becoming a
  // POST.
  for (const std::string& l : s.lines(S::SMSPostData_Lines)) body += (body.empty() ? "" : "\r\n") + l;
  if (!IsBlank(body)) {
    request.Post = true;
    request.Body = ApplyVariables(rt, job, body, owner);
    ReplaceAllIgnoreCase(request.Body, "%smstext%", EscapeXmlText(line));
    ReplaceAllIgnoreCase(request.Body, "%smsnumber%", EscapeXmlText(international));
  }
  return request;
}

std::string ShownGatewayUrl(const Process& rt, std::string_view url) {
  std::string shown = MaskUrlSecrets(url);
  const std::string& proxyPassword = rt.settings.text(S::ProxyPassword_Text);
  // An empty password must be skipped, since there would be nothing to search for.
  if (!proxyPassword.empty()) ReplaceAllExact(shown, proxyPassword, "****");
  return shown;
}

std::string LeaveVoiceJob(const Process& rt, JobState& job, std::string_view number, std::string_view composedText) {
  // The composed voice text: the voice on its first line, the message after.
  std::string rest(composedText);
  VoiceJob voiceJob;
  voiceJob.Number = std::string(number);
  // SplitFirst takes the voice off `rest`, so this must come before the text is read:
  // "voice1\nYour order is ready" gives voice "voice1" and the remainder as text.
  voiceJob.Voice = Trim(SplitFirst(rest, "\n"));
  voiceJob.Text = Trim(SmsLineText(rest));
  const std::string path =
      NextVoiceJobName(rt, job, static_cast<int>(rt.settings.value(S::VoicePriority_ItemIndex, -1))) + ".txt";
  if (!WriteVoiceJobFile(path, voiceJob)) throw std::runtime_error("Cannot write the voice job " + path);
  return path;
}

// Only the first To address is served. For a voice message, success means that the job file was
// written, not that the call was made.
std::string SendSmsOrVoice(const Process& rt, JobState& job, const MailMessage& message) {
  try {
    if (message.To.empty()) return "No recipient";
    const PhoneRecipient to = PhoneRecipientOf(message.To.front());
    if (!to.Voice) return SendSms(rt, job, to, message);
    LeaveVoiceJob(rt, job, to.Number, message.Text);
    return {};
  } catch (const std::exception& e) {
    // An exception with a blank text still needs an error text, or the caller would take it for
    // success.
    return DefaultIfBlank(e.what(), "Connection error");
  }
}

}  // namespace zorv
