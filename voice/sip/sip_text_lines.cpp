#include "voice/sip/sip_text_lines.h"

namespace zorv::voice {

std::string OwnContactLine(const SipAccountFields& account) {
  return "Contact: <sip:" + account.User + "@" + account.PublicAddress() + ":" + std::to_string(account.LocalPort) +
         ">";
}

std::string OwnViaLine(const SipAccountFields& account, std::string_view branch) {
  return "Via: SIP/2.0/UDP " + account.LocalAddress + ":" + std::to_string(account.LocalPort) +
         ";rport;branch=" + std::string(branch);
}

std::string RouteSetLines(const SipDialog& dialog, std::string_view header) {
  std::string lines;
  for (auto entry = dialog.RouteSet.rbegin(); entry != dialog.RouteSet.rend(); ++entry)
    lines.append(header).append(": ").append(*entry).append("\r\n");
  return lines;
}

std::string ContentLengthLine(std::string_view body) { return "Content-Length: " + std::to_string(body.size()); }

}  // namespace zorv::voice
