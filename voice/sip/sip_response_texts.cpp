#include "voice/sip/sip_response_texts.h"

#include "voice/sip/sdp_bodies.h"
#include "voice/sip/sip_text_lines.h"

namespace zorv::voice {

namespace {

std::string InviteCSeqLine(const SipDialog& d) { return "CSeq: " + std::to_string(d.RemoteCSeq) + " INVITE"; }

std::string ProvisionalText(std::string_view status, const SipDialog& d, const SipMessage& invite) {
  SipText t;
  t.Line(status);
  t.Lines(invite.ViaLines);
  t.Lines(invite.RecordRouteLines);
  t.Line(invite.To.Line + ";tag=" + d.LocalTag);
  t.Line(invite.From.Line);
  t.Line("Call-ID: " + d.CallId);
  t.Line(InviteCSeqLine(d));
  t.Line("Content-Length: 0");
  return t.Finish();
}

// A final response of ours to the peer's INVITE, To and From turned round.
SipText FinalHead(std::string_view status, const SipDialog& d) {
  SipText t;
  t.Line(status);
  t.Lines(d.ViaLines);
  t.Line("To: <" + d.LocalUri + ">;tag=" + d.LocalTag);
  t.Line("From: <" + d.RemoteUri + ">;tag=" + d.RemoteTag);
  t.Lines(RouteSetLines(d, "Record-Route"));
  t.Line("Call-ID: " + d.CallId);
  t.Line(InviteCSeqLine(d));
  return t;
}

std::string CSeqOf(const SipMessage& request, std::string_view method) {
  return "CSeq: " + request.CSeqNumber + " " + std::string(method);
}

}  // namespace

std::string TryingText(const SipDialog& d, const SipMessage& invite) {
  return ProvisionalText("SIP/2.0 100 Trying", d, invite);
}

std::string RingingText(SipDialog& d, const SipMessage& invite) {
  d.FromLine = invite.From.Line;
  d.ToLine = invite.To.Line;
  return ProvisionalText("SIP/2.0 180 Ringing", d, invite);
}

std::string OkInviteText(const SipDialog& d, const SipAccountFields& a) {
  const std::string sdp = SdpAnswer(d, a.PublicAddress());
  SipText t;
  t.Line("SIP/2.0 200 OK");
  t.Lines(d.ViaLines);
  t.Line(d.ToLine + ";tag=" + d.LocalTag);
  t.Line(d.FromLine);
  t.Lines(RouteSetLines(d, "Record-Route"));
  t.Line("Call-ID: " + d.CallId);
  t.Line(InviteCSeqLine(d));
  t.Line(OwnContactLine(a));
  t.Line("Allow: INVITE, ACK, CANCEL, BYE");
  t.Line("Content-Type: application/sdp");
  t.Line(ContentLengthLine(sdp));
  return t.Finish(sdp);
}

std::string OkByeText(const SipDialog& d, const SipMessage& bye) {
  SipText t;
  t.Line("SIP/2.0 200 OK");
  t.Lines(d.ViaLines);
  t.Lines(bye.RecordRouteLines);
  t.Line(bye.From.Line);
  t.Line(bye.To.Line);
  t.Line("Call-ID: " + bye.CallId);
  t.Line(CSeqOf(bye, "BYE"));
  t.Line("Content-Length: 0");
  return t.Finish();
}

std::string OkInfoText(const SipDialog& d, const SipAccountFields& a, const SipMessage& info) {
  SipText t;
  t.Line("SIP/2.0 200 OK");
  t.Lines(d.ViaLines);
  t.Line(info.From.Line);
  t.Line(info.To.Line);
  t.Lines(RouteSetLines(d, "Record-Route"));
  t.Line("Call-ID: " + d.CallId);
  t.Line("CSeq: " + std::to_string(d.RemoteCSeq) + " INFO");
  t.Line(OwnContactLine(a));
  t.Line("Content-Length: 0");
  return t.Finish();
}

std::string OkOptionsText(const SipMessage& request, std::string_view method) {
  SipText t;
  t.Line("SIP/2.0 200 OK");
  t.Lines(request.ViaLines);
  t.Line(request.To.Line);
  t.Line(request.From.Line);
  t.Lines(request.RecordRouteLines);
  t.Line(CSeqOf(request, method));
  t.Line("Accept: application/sdp");
  t.Line(kAllowAllLine);
  t.Line("Call-ID: " + request.CallId);
  t.Line("Content-Length: 0");
  return t.Finish();
}

std::string OkCancelText(const SipMessage& request, std::string_view method) {
  SipText t;
  t.Line("SIP/2.0 200 OK");
  t.Lines(request.ViaLines);
  t.Line(request.To.Line);
  t.Line(request.From.Line);
  t.Lines(request.RecordRouteLines);
  t.Line(CSeqOf(request, method));
  t.Line("Call-ID: " + request.CallId);
  t.Line("Content-Length: 0");
  return t.Finish();
}

std::string MovedTemporarilyText(const SipDialog& d, const SipAccountFields& a, std::string_view target) {
  SipText t = FinalHead("SIP/2.0 302 Moved Temporarily", d);
  t.Line("Contact: <sip:" + std::string(target) + "@" + a.Server + ">");
  t.Line("Allow: REFER");
  t.Line("Content-Length: 0");
  return t.Finish();
}

std::string BusyHereText(const SipDialog& d) {
  SipText t = FinalHead("SIP/2.0 486 Busy here", d);
  t.Line("Content-Length: 0");
  return t.Finish();
}

std::string RequestTerminatedText(const SipDialog& d) {
  SipText t = FinalHead("SIP/2.0 487 Request terminated", d);
  t.Line("Content-Length: 0");
  return t.Finish();
}

}  // namespace zorv::voice
