// Lines several SIP message texts share, and the small writer that ends
// each line with CR LF.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "voice/sip/sip_account_fields.h"
#include "voice/sip/sip_dialog.h"

namespace zorv::voice {

class SipText {
 public:
  // One line; CR LF is added.
  SipText& Line(std::string_view line) {
    text_.append(line).append("\r\n");
    return *this;
  }
  // Lines that already end with CR LF (Via and Record-Route lines of a message).
  SipText& Lines(std::string_view lines) {
    text_.append(lines);
    return *this;
  }
  // The empty line that ends the header, then the body.
  std::string Finish(std::string_view body = {}) {
    text_.append("\r\n").append(body);
    return std::move(text_);
  }

 private:
  std::string text_;
};

// "Contact: <sip:user@public address:local port>"
std::string OwnContactLine(const SipAccountFields& account);
// "Via: SIP/2.0/UDP local address:local port;rport;branch=<branch>"
std::string OwnViaLine(const SipAccountFields& account, std::string_view branch);
// "Route: <entry>" (or another header name) per route-set entry, last entry first.
std::string RouteSetLines(const SipDialog& dialog, std::string_view header);
// "Content-Length: <bytes of body>"
std::string ContentLengthLine(std::string_view body);

}  // namespace zorv::voice
