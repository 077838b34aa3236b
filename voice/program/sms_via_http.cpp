#include "voice/program/sms_via_http.h"

#include <chrono>
#include <exception>

#include "common/handover/sms_gateway_text.h"
#include "common/text/text_helpers.h"
#include "common/text/url_text.h"
#include "platform/net/http_request.h"
#include "voice/program/voice_numbers.h"

namespace zorv::voice {
namespace {

constexpr std::size_t kReplyLimit = 1 << 20;

}  // namespace

std::string SmsRequestUrl(std::string_view requestLine, std::string_view number, std::string_view text,
                          const VoiceSettings& settings) {
  std::string url(requestLine);
  ReplaceAllIgnoreCase(url, "%smsnumber%",
                       UrlEncodeText(ToInternationalNumber(Trim(number), SmsNumberRules(settings))));
  ReplaceAllIgnoreCase(url, "%smstext%", UrlEncodeText(SmsLineText(text)));
  return url;
}

std::string SendSmsViaHttp(std::string_view requestLine, std::string_view number, std::string_view text,
                           const VoiceSettings& settings) {
  try {
    net::HttpRequest http;
    http.Url = SmsRequestUrl(requestLine, number, text, settings);
    http.Headers = {"Accept: text/html, */*"};
    net::TransferOptions options;
    options.Limits.Connect = std::chrono::seconds(60);
    options.Limits.Overall = std::chrono::seconds(120);
    std::string reply;
    const net::TransferResult result = net::SendHttpRequest(http, options, kReplyLimit, reply);
    if (!result.ok()) return DefaultIfBlank(result.Error, "Connection error");
    const std::string normalised = NormaliseGatewayReply(reply);
    if (result.ResponseCode >= 400) {
      return DefaultIfBlank(Trim(normalised), "HTTP error " + std::to_string(result.ResponseCode));
    }
    return GatewayReplyError(normalised, settings.SmsStatusOk, MaskUrlSecrets(http.Url));
  } catch (const std::exception& e) {
    return DefaultIfBlank(e.what(), "Connection error");
  }
}

}  // namespace zorv::voice
