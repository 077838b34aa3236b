#include "common/handover/sms_gateway_text.h"

#include "common/text/text_helpers.h"

namespace zorv {

std::string SmsLineText(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c == '\r' || c == '\n') c = ' ';
  for (int i = 0; i < 3; ++i) ReplaceAllExact(out, "  ", " ");
  return out;
}

std::string NormaliseGatewayReply(std::string_view reply) {
  std::string out, line;
  auto endLine = [&] {
    if (!line.empty() && line.back() == ' ') line.pop_back();
    out += line + "\r\n";
    line.clear();
  };
  for (std::size_t i = 0; i < reply.size(); ++i) {
    const char c = reply[i];
    if (c == '\r') {
      if (i + 1 < reply.size() && reply[i + 1] == '\n') ++i;
      endLine();
    } else if (c == '\n') {
      endLine();
    } else if (c != '\t') {
      line += c;
    }
  }
  if (!line.empty()) endLine();
  return out;
}

std::string GatewayReplyError(std::string_view reply, std::string_view statusOk, std::string_view shownUrl) {
  const std::string ok = Trim(statusOk);
  const std::string text = Trim(reply);
  if (ok.empty() && text.empty()) return {};
  if (!ok.empty() && text.find(ok) != std::string::npos) return {};
  if (text.empty()) return "Unknown error (no reply from server): " + std::string(shownUrl);
  return text;
}

}  // namespace zorv
