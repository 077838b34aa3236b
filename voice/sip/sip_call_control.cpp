// The engine's call operations for the program: dialling, answering,
// rejecting, hanging up, hold, transfer, ending, and the call's audio and keys.
#include "voice/sip/call_request_texts.h"
#include "voice/sip/network_helpers.h"
#include "voice/sip/sip_engine.h"
#include "voice/sip/sip_id.h"
#include "voice/sip/sip_response_texts.h"

namespace zorv::voice {

void SipEngine::SendToCallServer(const SipCall& call, std::string_view text) {
  SendToServer(call.Account()->Snapshot(), text);
}

void SipEngine::SendResponse(const SipCall& call, const SipMessage& request, std::string_view text) {
  if (request.ResponseHost.empty()) return SendToCallServer(call, text);
  int port = 5060;
  if (!request.ResponsePort.empty()) port = std::atoi(request.ResponsePort.c_str());
  SendDatagram(text, LookupHostAddress(request.ResponseHost), port);
}

void SipEngine::StartMedia(SipCall& call) {
  // The signalling goes on without media: the call can still be answered,
  // acknowledged and ended.
  try {
    if (!call.SetMedia(true)) Log("No common codec on call " + call.CallId() + ": no media");
  } catch (const std::exception& e) {
    Log("No media on call " + call.CallId() + ": " + e.what());
  }
}

std::shared_ptr<SipCall> SipEngine::MakeCall(const std::shared_ptr<SipAccount>& account, std::string_view number,
                                             std::string_view inputDevice, std::string_view outputDevice) {
  RequireActive();
  SipAccountFields a;
  {
    auto guard = account->Lock();
    account->ResolveServer();
    if (account->Fields().LocalPort == 0) account->Fields().LocalPort = localPort_;
    a = account->Fields();
  }
  auto call = std::make_shared<SipCall>(account, "", options_.Events, options_.Media, options_.Clock);
  auto guard = call->Lock();
  SipCallFields& f = call->Fields();
  SipDialog& d = f.Dialog;
  f.InputDevice = inputDevice;
  f.OutputDevice = outputDevice;
  f.RemoteHost = a.ServerAddress;
  f.Incoming = false;
  call->SetSilenceTimeout(silenceTimeout_);
  call->SetSilenceThreshold(silenceThreshold_);
  d.LocalRtpPort = NextRtpPort();
  d.PeerNumber = number;
  d.LocalCSeq = NextCSeq();
  d.RemoteUri = number.find('@') != std::string_view::npos ? "sip:" + std::string(number)
                                                             : "sip:" + std::string(number) + "@" + a.Server;
  d.LocalUri = "sip:" + a.User + "@" + a.Server;
  calls_.Add(call);
  SendToServer(a, InviteText(d, a, options_.Codecs));
  call->SetState(kInviteSent);
  return call;
}

void SipEngine::AnswerCall(const std::shared_ptr<SipCall>& call) {
  auto guard = call->Lock();
  SendToCallServer(*call, OkInviteText(call->Dialog(), call->Account()->Snapshot()));
  call->SetState(kConnected);
  StartMedia(*call);
}

void SipEngine::RejectCall(const std::shared_ptr<SipCall>& call) {
  auto guard = call->Lock();
  SendToCallServer(*call, BusyHereText(call->Dialog()));
}

void SipEngine::HangUp(const std::shared_ptr<SipCall>& call) {
  auto guard = call->Lock();
  SipCallFields& f = call->Fields();
  const SipAccountFields a = call->Account()->Snapshot();
  const int state = call->State();
  if (state == kConnected || state == kOnHold) {
    f.Dialog.Branch = NewSipBranch();
    SendToServer(a, f.Incoming ? ByeIncomingText(f.Dialog, a, NextCSeq()) : ByeOutgoingText(f.Dialog, a, NextCSeq()));
  } else if (!f.Incoming) {
    SendToServer(a, CancelText(f.Dialog, a));
    call->SetMedia(false);
  }
}

void SipEngine::SendReinvite(SipCall& call, bool hold) {
  RequireActive();
  SipCallFields& f = call.Fields();
  SipDialog& d = f.Dialog;
  const SipAccountFields a = call.Account()->Snapshot();
  f.OnHold = hold;
  d.MediaDirection = hold ? "sendonly" : "sendrecv";
  ++d.SdpVersion;
  d.Branch = NewSipBranch();
  if (hold) call.SetState(kOnHold);
  d.LocalCSeq = NextCSeq();
  SendToServer(a, d.Challenge.LastStatus.empty() ? InviteText(d, a, options_.Codecs)
                                                 : InviteWithCredentialsText(d, a, options_.Codecs, d.LocalCSeq));
  if (!hold) call.SetState(kConnected);
}

void SipEngine::HoldCall(const std::shared_ptr<SipCall>& call) {
  auto guard = call->Lock();
  SendReinvite(*call, true);
}

void SipEngine::ResumeCall(const std::shared_ptr<SipCall>& call) {
  auto guard = call->Lock();
  SendReinvite(*call, false);
}

void SipEngine::TransferCall(const std::shared_ptr<SipCall>& call, std::string_view target) {
  auto guard = call->Lock();
  SipCallFields& f = call->Fields();
  const SipAccountFields a = call->Account()->Snapshot();
  if (f.Incoming && call->State() == kRinging) {
    SendToServer(a, MovedTemporarilyText(f.Dialog, a, target));
    call->SetState(kCallIdle);
    return;
  }
  RequireActive();
  f.Dialog.ReferTarget = target;
  call->SetState(kReferSent);
  SendToServer(a, ReferText(f.Dialog, a, target, NextCSeq()));
}

void SipEngine::EndCall(const std::shared_ptr<SipCall>& call) {
  {
    auto guard = call->Lock();
    const bool running = call->MediaRunning() && call->State() != kCallIdle;
    if (running) {
      try {
        HangUp(call);
      } catch (const std::exception& e) {
        Log(e.what());
      }
    }
    // The media ends with the call, whoever still holds it.
    call->SetMedia(false);
    if (running) call->SetState(kCallIdle);
  }
  calls_.Remove(call);
}

void SipEngine::PlayWav(const std::shared_ptr<SipCall>& call, const std::string& fileName) {
  auto source = options_.Media.OpenWav(fileName);
  auto guard = call->Lock();
  call->SetWavSource(std::move(source));
}

void SipEngine::SpeakText(const std::shared_ptr<SipCall>& call, const std::string& text, const std::string& voice) {
  call->SetWavSource(options_.Media.Speak(text, voice));
}

void SipEngine::SendRfc2833Dtmf(const std::shared_ptr<SipCall>& call, std::string_view keys) {
  call->QueueRfc2833Keys(keys);
}

void SipEngine::SendInfoDtmf(const std::shared_ptr<SipCall>& call, std::string_view keys) {
  auto guard = call->Lock();
  const SipAccountFields a = call->Account()->Snapshot();
  SendToServer(a, InfoDtmfText(call->Dialog(), a, keys, NextCSeq(), NewSipId()));
}

int SipEngine::NextRtpPort() {
  const int port = rtpPortCounter_ += 2;
  if (port >= rtpPortMax_) rtpPortCounter_ = rtpPortMin_.load();
  return port;
}

void SipEngine::SetRtpPortMin(int port) {
  rtpPortMin_ = port;
  if (port > rtpPortCounter_) rtpPortCounter_ = port;
}

void SipEngine::SetRtpPortMax(int port) {
  rtpPortMax_ = port;
  if (port < rtpPortCounter_) rtpPortCounter_ = rtpPortMin_.load();
}

}  // namespace zorv::voice
