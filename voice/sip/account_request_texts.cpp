#include "voice/sip/account_request_texts.h"

#include "voice/sip/digest_auth.h"
#include "voice/sip/sip_text_lines.h"

namespace zorv::voice {

namespace {

constexpr std::string_view kAccountAllow = "Allow: INVITE, ACK, BYE, CANCEL, INFO, MESSAGE";

std::string AddressOf(const SipAccountFields& a) { return "<sip:" + a.User + "@" + a.Server + ">"; }

std::string DisplayPart(const SipAccountFields& a) {
  return a.DisplayName.empty() ? std::string() : "\"" + a.DisplayName + "\" ";
}

std::string ContactWithExpires(const SipAccountFields& a) {
  return OwnContactLine(a) + ";expires=" + std::to_string(a.Expires) + ";q=0.90";
}

// Request line, Via, From and To of every REGISTER.
SipText RegisterHead(const SipAccountFields& a, std::string_view display) {
  SipText t;
  t.Line("REGISTER sip:" + a.Server + " SIP/2.0");
  t.Line(OwnViaLine(a, a.Branch));
  t.Line("From: " + std::string(display) + AddressOf(a) + ";tag=" + a.FromTag);
  t.Line("To: " + std::string(display) + AddressOf(a));
  return t;
}

std::string CSeqLine(int cseq, std::string_view method) {
  return "CSeq: " + std::to_string(cseq) + " " + std::string(method);
}

}  // namespace

std::string_view MessageBody(std::string_view text) {
  if (text.ends_with("\r\n")) text.remove_suffix(2);
  return text;
}

std::string RegisterText(const SipAccountFields& a, int cseq) {
  SipText t = RegisterHead(a, DisplayPart(a));
  t.Line("Call-ID: " + a.CallId);
  t.Line(CSeqLine(cseq, "REGISTER"));
  t.Line(ContactWithExpires(a));
  t.Line(kUserAgentLine);
  t.Line(kAccountAllow);
  t.Line("Max-Forwards: 20");
  t.Line("Expires: " + std::to_string(a.Expires));
  t.Line("Content-Length: 0");
  return t.Finish();
}

std::string UnregisterText(const SipAccountFields& a, int cseq) {
  SipText t = RegisterHead(a, "");
  t.Line("Call-ID: " + a.CallId);
  t.Line(CSeqLine(cseq, "REGISTER"));
  t.Line("Contact: *");
  t.Line(kAccountAllow);
  t.Line("Max-Forwards: 20");
  t.Line("Expires: 0");
  t.Line("Content-Length: 0");
  return t.Finish();
}

std::string RegisterWithCredentialsText(SipAccountFields& a, int cseq) {
  SipText t = RegisterHead(a, "");
  t.Line("Call-ID: " + a.CallId);
  t.Line(kUserAgentLine);
  t.Line(CSeqLine(cseq, "REGISTER"));
  t.Line(ContactWithExpires(a));
  t.Lines(RegisterCredentialsLine(a, false));
  t.Line(kAccountAllow);
  t.Line("Max-Forwards: 20");
  t.Line("Expires: " + std::to_string(a.Expires));
  t.Line("Content-Length: 0");
  return t.Finish();
}

std::string UnregisterWithCredentialsText(SipAccountFields& a, int cseq) {
  SipText t = RegisterHead(a, "");
  t.Line("Call-ID: " + a.CallId);
  t.Line(CSeqLine(cseq, "REGISTER"));
  t.Line("Contact: *");
  t.Lines(RegisterCredentialsLine(a, true));
  t.Line("Max-Forwards: 20");
  t.Line("Expires: 0");
  t.Line("Content-Length: 0");
  return t.Finish();
}

std::string MessageText(const SipAccountFields& a, std::string_view recipient, std::string_view text, int cseq,
                        std::string_view id, std::string_view callId) {
  const std::string_view body = MessageBody(text);
  const std::string to = "<sip:" + std::string(recipient) + "@" + a.Server + ">";
  SipText t;
  t.Line("MESSAGE sip:" + std::string(recipient) + "@" + a.Server + " SIP/2.0");
  t.Line("Via: SIP/2.0/UDP " + a.LocalAddress + ":" + std::to_string(a.LocalPort) + ";rport;branch=z9hG4bK" +
         std::string(id));
  t.Line("From: " + AddressOf(a) + ";tag=" + a.FromTag);
  t.Line("To: " + to);
  t.Line("Call-ID: " + std::string(callId));
  t.Line(CSeqLine(cseq, "MESSAGE"));
  t.Line(OwnContactLine(a));
  t.Line(kAccountAllow);
  t.Line("Max-Forwards: 20");
  t.Line("Content-Type: text/plain");
  t.Line(ContentLengthLine(body));
  return t.Finish(body);
}

std::string MessageWithCredentialsText(const SipAccountFields& a, const SipMessage& response, std::string_view text,
                                       int cseq) {
  const std::string_view body = MessageBody(text);
  const std::string& recipient = response.To.User;
  SipText t;
  t.Line("MESSAGE sip:" + recipient + "@" + a.Server + " SIP/2.0");
  t.Lines(response.ViaLines);
  t.Line("From: " + AddressOf(a) + ";tag=" + a.FromTag);
  t.Line("To: <sip:" + recipient + "@" + a.Server + ">");
  t.Lines(response.RecordRouteLines);
  t.Line(CSeqLine(cseq, "MESSAGE"));
  t.Line("Call-ID: " + response.CallId);
  t.Line("Allow: INVITE, ACK, CANCEL, BYE, MESSAGE");
  t.Line(OwnContactLine(a));
  t.Line("Max-Forwards: 20");
  t.Lines(MessageCredentialsLine(a, response, recipient));
  t.Line("Content-Type: text/plain");
  t.Line(ContentLengthLine(body));
  return t.Finish(body);
}

}  // namespace zorv::voice
