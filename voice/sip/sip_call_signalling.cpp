// The engine's handling of call messages: incoming INVITEs, the responses
// to our INVITEs and re-INVITEs, CANCEL, BYE, INFO, REFER and the NOTIFY of
// a transfer.
#include <algorithm>

#include "voice/sip/call_request_texts.h"
#include "voice/sip/network_helpers.h"
#include "voice/sip/sip_engine.h"
#include "voice/sip/sip_id.h"
#include "voice/sip/sip_response_texts.h"

namespace zorv::voice {

namespace {

// The first digit of a status as a number; `nonDigit` for anything else.
int StatusClass(const std::string& status, int nonDigit) {
  return !status.empty() && status[0] >= '0' && status[0] <= '9' ? status[0] - '0' : nonDigit;
}

int Number(const std::string& text, int fallback = 0) {
  if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return fallback;
  return std::atoi(text.c_str());
}

void TakeRouteSet(SipDialog& d, const SipMessage& m) {
  d.RouteSet.assign(m.RecordRoutes().rbegin(), m.RecordRoutes().rend());
}

// The remote media address of an SDP body, when it names a port.
void TakeRemoteRtp(SipCall& call, const SipMessage& m) {
  const int port = Number(m.SdpAudioPort);
  if (port != 0) call.SetRemoteRtp(m.SdpAddress, port);
}

}  // namespace

int SipEngine::CommonCodec(const SipMessage& m) const {
  for (const int type : options_.Codecs)
    if (std::find(m.PayloadTypes().begin(), m.PayloadTypes().end(), type) != m.PayloadTypes().end()) return type;
  return -1;
}

void SipEngine::RenegotiateCodec(SipCall& call, const SipMessage& m) {
  if (m.PayloadCount() == 0) return;
  const int type = CommonCodec(m);
  if (type != call.CodecType()) call.SetCodec(type);
}

void SipEngine::ProcessInvite(const SipMessage& m) {
  const auto call = FindCall(m.CallId);
  if (call && m.Status == "487") SendToCallServer(*call, AckForChallengeText(m));
  if (call) {
    const int state = call->State();
    if (state == kInviteSent || state == kInviteWithCredentialsSent || state == kRinging || state == kConnected ||
        state == kOnHold)
      ProcessCallMessage(call, m);
    return;
  }
  const auto account = FirstAccount();
  if (m.Status.empty() && account && !m.RequestUser.empty()) AcceptIncomingCall(m, account);
}

void SipEngine::AcceptIncomingCall(const SipMessage& m, const std::shared_ptr<SipAccount>& account) {
  auto call = std::make_shared<SipCall>(account, m.CallId, options_.Events, options_.Media, options_.Clock);
  auto guard = call->Lock();
  SipCallFields& f = call->Fields();
  SipDialog& d = f.Dialog;
  f.RemoteHost = account->Snapshot().ServerAddress;
  d.LocalRtpPort = NextRtpPort();
  TakeRemoteRtp(*call, m);
  call->SetSilenceTimeout(silenceTimeout_);
  call->SetSilenceThreshold(silenceThreshold_);
  d.FromLine = m.From.Line;
  d.ToLine = m.To.Line;
  d.LocalUri = m.To.Uri;
  d.RemoteUri = m.From.Uri;
  d.RemoteTag = m.From.Tag;
  call->SetCodec(CommonCodec(m));
  call->SetOutputEnabled(1);
  call->SetInputEnabled(1);
  f.Incoming = true;
  d.ViaLines = m.ViaLines;
  f.ResponseHost = m.ResponseHost;
  f.ResponsePort = m.ResponsePort;
  d.RemoteCSeq = Number(m.CSeqNumber);
  d.LocalCSeq = NextCSeq();
  TakeRouteSet(d, m);
  d.RemoteTarget = m.ContactUri;
  d.PeerNumber = m.From.User;
  f.ToHostPort = m.To.HostAndPort;
  f.RemoteHost = LookupHostAddress(m.ContactHost);
  f.RemotePort = m.ContactPort;
  calls_.Add(call);
  SendResponse(*call, m, TryingText(d, m));
  SendResponse(*call, m, RingingText(d, m));
  if (options_.Events) {
    Post(SipEventKind::Invite, nullptr, {}, call);
    return;
  }
  // Nobody to ring: the caller hears busy at once.
  SendToCallServer(*call, BusyHereText(d));
  guard.unlock();
  EndCall(call);
}

void SipEngine::ProcessCallMessage(const std::shared_ptr<SipCall>& call, const SipMessage& m) {
  auto guard = call->Lock();
  SipCallFields& f = call->Fields();
  SipDialog& d = f.Dialog;
  const SipAccountFields a = call->Account()->Snapshot();
  const std::string& status = m.Status;
  const int state = call->State();
  const bool sameCSeq = Number(m.CSeqNumber, -1) == d.LocalCSeq;
  f.LastStatusCode = Number(status);

  if (status == "401" || status == "403" || status == "407") {
    SendToServer(a, AckForChallengeText(m));
    if (sameCSeq) TakeRouteSet(d, m);
    if ((state == kInviteSent || state == kOnHold) && status != "403" && sameCSeq) {
      d.Challenge = DigestChallenge{};
      d.Challenge.LastStatus = status;
      d.Challenge.Opaque = m.Opaque;
      call->SetState(kInviteWithCredentialsSent);
      d.Challenge.Qop = m.Qop;
      d.Challenge.Nonce = m.Nonce;
      d.Challenge.Realm = m.Realm;
      d.Branch = NewSipBranch();
      SendToServer(a, InviteWithCredentialsText(d, a, options_.Codecs, NextCSeq()));
    } else if (sameCSeq) {
      SendToServer(a, FurtherAckText(d));
      call->SetMedia(false);
      call->SetState(kCallIdle);
      guard.unlock();
      EndCall(call);
    }
    return;
  }
  if (status.empty()) {
    if (state != kConnected) return;
    // A re-INVITE of the peer: new media description, same dialog.
    d.ViaLines = m.ViaLines;
    TakeRouteSet(d, m);
    d.ContactUri = m.ContactUri;
    d.RemoteCSeq = d.LocalCSeq = Number(m.CSeqNumber);
    d.FromLine = m.From.Line;
    d.ToLine = "To: <" + m.To.Uri + ">";
    TakeRemoteRtp(*call, m);
    RenegotiateCodec(*call, m);
    if (call->RemoteRtpPort() != 0 && !call->MediaRunning()) StartMedia(*call);
    ++d.SdpVersion;
    SendResponse(*call, m, OkInviteText(d, a));
    return;
  }
  if (status == "100") {
    if (state == kInviteSent || state == kInviteWithCredentialsSent) d.ViaLines = m.ViaLines;
    return;
  }
  if (status == "180" || status == "183") {
    if (state < kInviteSent || state > kRinging) return;
    call->SetState(kRinging);
    d.ViaLines = m.ViaLines;
    TakeRouteSet(d, m);
    d.ContactUri = m.ContactUri;
    d.LocalCSeq = Number(m.CSeqNumber, 1);
    d.RemoteCSeq = 0;
    d.RemoteTag = m.To.Tag;
    d.RemoteUri = m.To.Uri;
    TakeRemoteRtp(*call, m);
    RenegotiateCodec(*call, m);
    if (call->RemoteRtpPort() != 0 && !call->MediaRunning()) StartMedia(*call);
    return;
  }
  if (status == "200") {
    if (state != kInviteSent && state != kInviteWithCredentialsSent && state != kRinging && state != kConnected &&
        state != kOnHold)
      return;
    ProcessInviteOk(call, m);
    return;
  }
  if (StatusClass(status, 5) > 2 && state != kConnected) {
    SendToServer(a, AckForFinalText(d, m));
    call->SetMedia(false);
    call->SetState(kCallIdle);
    guard.unlock();
    EndCall(call);
    return;
  }
  if (status[0] != '1') SendToServer(a, FurtherAckText(d));
}

void SipEngine::ProcessInviteOk(const std::shared_ptr<SipCall>& call, const SipMessage& m) {
  auto guard = call->Lock();
  SipCallFields& f = call->Fields();
  SipDialog& d = f.Dialog;
  const SipAccountFields a = call->Account()->Snapshot();
  RenegotiateCodec(*call, m);
  if (d.RemoteTag.empty()) d.RemoteTag = f.Incoming ? m.From.Tag : m.To.Tag;
  if (call->State() != kOnHold) call->SetState(kConnected);
  d.ViaLines = m.ViaLines;
  if (m.RecordRouteCount() > 0) TakeRouteSet(d, m);
  d.RemoteTarget = d.ContactUri = m.ContactUri;
  f.ResponseHost = m.ResponseHost;
  f.ResponsePort = m.ResponsePort;
  if (!m.ContactHost.empty() && m.ContactHost != a.Server && m.ContactHost != a.ServerAddress) {
    const std::string host = LookupHostAddressOrEmpty(m.ContactHost);
    if (host.empty()) {
      f.RemoteHost = a.ServerAddress;
    } else {
      f.RemoteHost = host;
      f.RemotePort = m.ContactPort;
    }
  }
  const int port = Number(m.SdpAudioPort);
  const std::string current = call->RemoteRtpAddress();
  if ((m.SdpAddress != current || port != call->RemoteRtpPort()) && current != "0.0.0.0" &&
      m.SdpAddress != "0.0.0.0" && !m.SdpAddress.empty() && port != 0) {
    call->SetMedia(false);
    call->SetRemoteRtp(m.SdpAddress, port);
    StartMedia(*call);
  }
  SendToServer(a, AckFor200Text(d, a, m));
  Post(SipEventKind::InviteOk, nullptr, {}, call);
}

void SipEngine::ProcessCancel(const SipMessage& m) {
  const auto call = FindCall(m.CallId);
  if (!call) return;
  auto guard = call->Lock();
  if (m.Status == "487") SendToCallServer(*call, AckForFinalText(call->Dialog(), m));
  if (m.Status == "200") {
    call->SetState(kCallIdle);
    guard.unlock();
    EndCall(call);
    return;
  }
  if (!m.Status.empty() && m.Status != "487") return;
  call->SetState(kCallIdle);
  call->SetMedia(false);
  if (m.Status.empty()) {
    SendToCallServer(*call, OkCancelText(m, "CANCEL"));
    SendToCallServer(*call, RequestTerminatedText(call->Dialog()));
  }
  guard.unlock();
  EndCall(call);
}

void SipEngine::ProcessBye(const SipMessage& m) {
  const auto call = FindCall(m.CallId);
  if (!call) return;
  {
    auto guard = call->Lock();
    SipDialog& d = call->Dialog();
    d.RemoteCSeq = Number(m.CSeqNumber);
    if (!m.ViaLines.empty()) d.ViaLines = m.ViaLines;
    call->SetState(kCallIdle);
    if (m.Status.empty()) SendResponse(*call, m, OkByeText(d, m));
  }
  EndCall(call);
}

void SipEngine::ProcessInfo(const SipMessage& m) {
  if (!m.Status.empty()) return;
  const auto call = FindCall(m.CallId);
  if (!call || call->Account()->RegistrationState() != kRegistered) return;
  auto guard = call->Lock();
  SipDialog& d = call->Dialog();
  d.RemoteCSeq = Number(m.CSeqNumber);
  d.ViaLines = m.ViaLines;
  SendToCallServer(*call, OkInfoText(d, call->Account()->Snapshot(), m));
  if (m.DtmfKey.size() == 1) call->ReportDtmf(m.DtmfKey);
}

void SipEngine::ProcessRefer(const SipMessage& m) {
  const auto call = FindCall(m.CallId);
  if (!call || (m.Status != "401" && m.Status != "403" && m.Status != "407")) return;
  auto guard = call->Lock();
  SipDialog& d = call->Dialog();
  const SipAccountFields a = call->Account()->Snapshot();
  SendToServer(a, AckForChallengeText(m));
  if (Number(m.CSeqNumber, -1) == d.LocalCSeq) TakeRouteSet(d, m);
  if (call->State() != kReferSent) {
    call->SetState(kConnected);
    return;
  }
  d.Challenge = DigestChallenge{};
  d.Challenge.LastStatus = m.Status;
  d.Challenge.Nonce = m.Nonce;
  d.Challenge.Realm = m.Realm;
  d.Challenge.Opaque = m.Opaque;
  d.Challenge.Qop = m.Qop;
  d.Branch = NewSipBranch();
  call->SetState(kReferWithCredentialsSent);
  SendToServer(a, ReferWithCredentialsText(d, a, NextCSeq()));
}

void SipEngine::ProcessNotify(const SipMessage& m) {
  const auto account = FirstAccount();
  if (!account || !m.Status.empty()) return;
  SendToServer(account->Snapshot(), OkCancelText(m, "NOTIFY"));
  const auto call = FindCall(m.CallId);
  if (!call || (call->State() != kReferSent && call->State() != kReferWithCredentialsSent)) return;
  // The transfer went through: our part of the call is over.
  {
    auto guard = call->Lock();
    call->SetState(kConnected);
    HangUp(call);
    call->SetState(kCallIdle);
  }
  EndCall(call);
}

}  // namespace zorv::voice
