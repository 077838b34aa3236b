#include "voice/sip/call_request_texts.h"

#include "voice/sip/digest_auth.h"
#include "voice/sip/sdp_bodies.h"
#include "voice/sip/sip_text_lines.h"

namespace zorv::voice {

namespace {

std::string Tagged(std::string_view header, std::string_view uri, std::string_view tag) {
  return std::string(header) + ": <" + std::string(uri) + ">;tag=" + std::string(tag);
}

const std::string& TargetOrRemote(const SipDialog& d) { return d.RemoteTarget.empty() ? d.RemoteUri : d.RemoteTarget; }

std::string CSeqLine(int cseq, std::string_view method) {
  return "CSeq: " + std::to_string(cseq) + " " + std::string(method);
}

// The Via of CANCEL and REFER: the call's Via lines, or one of our own.
std::string CallViaLines(const SipDialog& d, const SipAccountFields& a) {
  if (!d.ViaLines.empty()) return d.ViaLines;
  return "Via: SIP/2.0/UDP " + a.LocalAddress + ":" + std::to_string(a.LocalPort) + ";branch=" + d.Branch +
         ";rport\r\n";
}

std::string InviteLines(const SipDialog& d, const SipAccountFields& a, std::string_view credentials,
                        std::string_view sdp) {
  SipText t;
  t.Line("INVITE " + d.RemoteUri + " SIP/2.0");
  t.Line("From: <sip:" + a.User + "@" + a.Server + ">;tag=" + d.LocalTag);
  t.Line(d.RemoteTag.empty() ? "To: <" + d.RemoteUri + ">" : Tagged("To", d.RemoteUri, d.RemoteTag));
  t.Line(OwnViaLine(a, d.Branch));
  t.Line(CSeqLine(d.LocalCSeq, "INVITE"));
  t.Line("Call-ID: " + d.CallId);
  t.Line("Allow: INVITE, ACK, CANCEL, BYE");
  t.Line(OwnContactLine(a));
  t.Line("Max-Forwards: 20");
  t.Lines(credentials);
  t.Line("Content-Type: application/sdp");
  t.Line(ContentLengthLine(sdp));
  return t.Finish(sdp);
}

SipText ReferHead(const SipDialog& d, const SipAccountFields& a, std::string_view requestUri) {
  SipText t;
  t.Line("REFER " + std::string(requestUri) + " SIP/2.0");
  t.Lines(CallViaLines(d, a));
  t.Line(Tagged("From", d.LocalUri, d.LocalTag));
  t.Line(Tagged("To", d.RemoteUri, d.RemoteTag));
  t.Line("Call-ID: " + d.CallId);
  return t;
}

void ReferTail(SipText& t, const SipDialog& d, const SipAccountFields& a, std::string_view target, int cseq) {
  t.Line("Refer-To: <sip:" + std::string(target) + "@" + a.Server + ">");
  t.Line("Referred-By: <" + d.LocalUri + ">");
  t.Line(OwnContactLine(a));
  t.Line(CSeqLine(cseq, "REFER"));
  t.Line("Content-Length: 0");
}

}  // namespace

std::string InviteText(const SipDialog& d, const SipAccountFields& a, const std::vector<int>& codecs) {
  return InviteLines(d, a, "", SdpOffer(d, a.PublicAddress(), codecs));
}

std::string InviteWithCredentialsText(SipDialog& d, const SipAccountFields& a, const std::vector<int>& codecs,
                                      int cseq) {
  d.LocalCSeq = cseq;
  const std::string sdp = SdpOffer(d, a.PublicAddress(), codecs);
  d.AuthorizationLine = CallCredentialsLine(d, a, CallRequest::Invite, sdp);
  return InviteLines(d, a, d.AuthorizationLine, sdp);
}

std::string AckFor200Text(const SipDialog& d, const SipAccountFields& a, const SipMessage& response) {
  SipText t;
  t.Line("ACK " + d.ContactUri + " SIP/2.0");
  t.Line(OwnViaLine(a, d.Branch));
  t.Line(Tagged("To", d.RemoteUri, d.RemoteTag));
  t.Line(Tagged("From", d.LocalUri, d.LocalTag));
  if (!d.RouteSet.empty()) {
    std::string route = "Route: ";
    for (std::size_t i = 0; i < d.RouteSet.size(); ++i) route += (i > 0 ? "," : "") + d.RouteSet[i];
    t.Line(route);
  }
  t.Line("Call-ID: " + d.CallId);
  t.Line("CSeq: " + response.CSeqNumber + " ACK");
  t.Line("Max-Forwards: 20");
  t.Lines(d.AuthorizationLine);
  t.Line("Content-Length: 0");
  return t.Finish();
}

std::string AckForChallengeText(const SipMessage& r) {
  SipText t;
  t.Line("ACK sip:" + r.To.User + "@" + r.To.HostAndPort + " SIP/2.0");
  t.Lines(r.ViaLines);
  t.Line(r.From.Line);
  t.Line(r.To.Line);
  t.Line("Call-ID: " + r.CallId);
  t.Line("CSeq: " + r.CSeqNumber + " ACK");
  t.Line("Content-Length: 0");
  return t.Finish();
}

std::string AckForFinalText(const SipDialog& d, const SipMessage& r) {
  SipText t;
  t.Line("ACK " + d.ContactUri + " SIP/2.0");
  t.Lines(r.ViaLines);
  t.Lines(r.RecordRouteLines);
  t.Line(r.From.Line);
  t.Line(r.To.Line);
  t.Line("Call-ID: " + r.CallId);
  t.Line("CSeq: " + r.CSeqNumber + " ACK");
  t.Line("Content-Length: 0");
  return t.Finish();
}

std::string FurtherAckText(const SipDialog& d) {
  SipText t;
  t.Line("ACK " + TargetOrRemote(d) + " SIP/2.0");
  t.Lines(d.ViaLines);
  t.Lines(RouteSetLines(d, "Record-Route"));
  t.Line(Tagged("To", d.LocalUri, d.LocalTag));
  t.Line(Tagged("From", d.RemoteUri, d.RemoteTag));
  t.Line("Call-ID: " + d.CallId);
  t.Line(CSeqLine(d.RemoteCSeq, "ACK"));
  t.Line("Content-Length: 0");
  return t.Finish();
}

std::string CancelText(SipDialog& d, const SipAccountFields& a) {
  SipText t;
  t.Line("CANCEL " + TargetOrRemote(d) + " SIP/2.0");
  t.Lines(CallViaLines(d, a));
  t.Line(Tagged("From", d.LocalUri, d.LocalTag));
  t.Line("To: <" + d.RemoteUri + ">");
  t.Line("Call-ID: " + d.CallId);
  t.Line(CSeqLine(d.LocalCSeq, "CANCEL"));
  t.Lines(CallCredentialsLine(d, a, CallRequest::Cancel, ""));
  t.Line("Max-Forwards: 20");
  t.Line("Content-Length: 0");
  return t.Finish();
}

std::string ByeIncomingText(const SipDialog& d, const SipAccountFields& a, int cseq) {
  SipText t;
  t.Line("BYE " + d.RemoteTarget + " SIP/2.0");
  t.Line(OwnViaLine(a, d.Branch));
  t.Lines(RouteSetLines(d, "Route"));
  t.Line(Tagged("From", d.LocalUri, d.LocalTag));
  t.Line(Tagged("To", d.RemoteUri, d.RemoteTag));
  t.Line("Call-ID: " + d.CallId);
  t.Line("Max-Forwards: 20");
  t.Line(CSeqLine(cseq, "BYE"));
  t.Line("Content-Length: 0");
  return t.Finish();
}

std::string ByeOutgoingText(const SipDialog& d, const SipAccountFields& a, int cseq) {
  SipText t;
  t.Line("BYE " + d.ContactUri + " SIP/2.0");
  t.Line(OwnViaLine(a, d.Branch));
  t.Lines(RouteSetLines(d, "Route"));
  t.Line(Tagged("To", d.RemoteUri, d.RemoteTag));
  t.Line(Tagged("From", d.LocalUri, d.LocalTag));
  t.Line("Call-ID: " + d.CallId);
  t.Line("Max-Forwards: 20");
  t.Line(CSeqLine(cseq, "BYE"));
  t.Line(OwnContactLine(a));
  t.Line("Content-Length: 0");
  return t.Finish();
}

std::string ReferText(const SipDialog& d, const SipAccountFields& a, std::string_view target, int cseq) {
  SipText t = ReferHead(d, a, d.RemoteUri);
  ReferTail(t, d, a, target, cseq);
  return t.Finish();
}

std::string ReferWithCredentialsText(SipDialog& d, const SipAccountFields& a, int cseq) {
  SipText t = ReferHead(d, a, TargetOrRemote(d));
  t.Lines(CallCredentialsLine(d, a, CallRequest::Refer, ""));
  ReferTail(t, d, a, d.ReferTarget, cseq);
  return t.Finish();
}

std::string InfoDtmfText(const SipDialog& d, const SipAccountFields& a, std::string_view keys, int cseq,
                         std::string_view id) {
  const std::string body = "Signal= " + std::string(keys) + "\r\nDuration= 160\r\n";
  SipText t;
  t.Line("INFO " + d.RemoteTarget + " SIP/2.0");
  t.Line("Via: SIP/2.0/UDP " + a.LocalAddress + ":" + std::to_string(a.LocalPort) + ";branch=z9hG4bK" +
         std::string(id));
  t.Lines(RouteSetLines(d, "Record-Route"));
  t.Line(Tagged("From", d.LocalUri, d.LocalTag));
  t.Line(Tagged("To", d.RemoteUri, d.RemoteTag));
  t.Line("Call-ID: " + d.CallId);
  t.Line(CSeqLine(cseq, "INFO"));
  t.Line("Max-Forwards: 20");
  t.Line(OwnContactLine(a));
  t.Line("Content-Type: application/dtmf-relay");
  t.Line(ContentLengthLine(body));
  return t.Finish(body);
}

}  // namespace zorv::voice
