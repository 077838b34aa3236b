#include "voice/sip/sip_client.h"

namespace zorv::voice {

SipClient::SipClient(CallMediaMakers media) : media_(std::move(media)) {}

SipClient::~SipClient() {
  try {
    engine_.reset();
  } catch (...) {
  }
}

void SipClient::SetSilenceThreshold(int value) {
  silenceThreshold_ = value;
  if (engine_) engine_->SetSilenceThreshold(value);
}

void SipClient::SetSilenceTimeout(int milliseconds) {
  silenceTimeout_ = milliseconds;
  if (engine_) engine_->SetSilenceTimeout(milliseconds);
}

void SipClient::SetActive(bool active) {
  active_ = active;
  if (!active) {
    if (engine_ && engine_->Active()) engine_->SetActive(false);
    engine_.reset();
    return;
  }
  SipEngineOptions options;
  options.LocalPort = LocalPort;
  options.Events = events_;
  options.Clock = Clock;
  options.MaintainEverySecond = MaintainEverySecond;
  options.Media = media_;
  // The engine held before lets go of its port first.
  engine_.reset();
  engine_ = std::make_unique<SipEngine>(std::move(options));
  engine_->SetSilenceThreshold(silenceThreshold_);
  engine_->SetSilenceTimeout(silenceTimeout_);
  engine_->SetRtpPortMin(RtpPortMin);
  engine_->SetRtpPortMax(RtpPortMax);
  engine_->SetActive(true);
}

SipEngine& SipClient::Engine() const {
  if (!engine_) throw SipEngineError("not active");
  return *engine_;
}

std::shared_ptr<SipAccount> SipClient::AddAccount(std::string_view server, std::string_view user,
                                                  std::string_view password, std::string_view proxy,
                                                  std::string_view stunServer) {
  return Engine().AddAccount(server, user, password, proxy, stunServer);
}

void SipClient::RegisterAccount(const std::shared_ptr<SipAccount>& account) {
  SipEngine& engine = Engine();
  {
    auto guard = account->Lock();
    account->Fields().StateTime = Clock();
  }
  engine.RegisterAccount(account);
}

std::shared_ptr<SipCall> SipClient::MakeCall(const std::shared_ptr<SipAccount>& account, std::string_view number,
                                             std::string_view inputDevice, std::string_view outputDevice) {
  return Engine().MakeCall(account, number, inputDevice, outputDevice);
}

void SipClient::HangUp(const std::shared_ptr<SipCall>& call) { Engine().HangUp(call); }

void SipClient::RejectCall(const std::shared_ptr<SipCall>& call) {
  SipEngine& engine = Engine();
  engine.RejectCall(call);
  engine.EndCall(call);
  if (Handlers.OnBye) Handlers.OnBye(call);
}

void SipClient::PlayWav(const std::shared_ptr<SipCall>& call, const std::string& fileName) {
  Engine().PlayWav(call, fileName);
}

void SipClient::StopWav(const std::shared_ptr<SipCall>& call) {
  Engine();
  call->SetWavSource(nullptr);
}

std::size_t SipClient::DispatchSipEvents() {
  std::size_t count = 0;
  while (auto event = events_->Take()) {
    Dispatch(*event);
    ++count;
  }
  return count;
}

std::size_t SipClient::WaitAndDispatch(std::chrono::milliseconds timeout) {
  auto first = events_->WaitFor(timeout);
  if (!first) return 0;
  Dispatch(*first);
  return 1 + DispatchSipEvents();
}

void SipClient::Dispatch(const SipEvent& event) {
  const SipClientHandlers& h = Handlers;
  switch (event.Kind) {
    case SipEventKind::Log:
      if (h.OnLog) h.OnLog(event.Text);
      break;
    case SipEventKind::Invite: {
      bool ringing = false;
      {
        auto guard = event.Call->Lock();
        // A call the program already answered or rejected is not offered again.
        if (event.Call->State() == kCallIdle) {
          event.Call->SetState(kRinging);
          ringing = true;
        }
      }
      if (ringing && h.OnInvite) h.OnInvite(event.Call);
      break;
    }
    case SipEventKind::CallEnded:
      if (h.OnBye) {
        auto guard = event.Call->Lock();
        h.OnBye(event.Call);
      }
      break;
    case SipEventKind::InviteOk:
      if (h.OnInviteOk) h.OnInviteOk(event.Call);
      break;
    case SipEventKind::Dtmf:
      if (h.OnDtmf) h.OnDtmf(event.Call, event.Text);
      break;
    case SipEventKind::WavStopped:
      if (h.OnWavStopped) h.OnWavStopped(event.Call);
      break;
    case SipEventKind::RegistrationSucceeded:
      if (h.OnRegistrationOk) h.OnRegistrationOk(event.Account);
      break;
    case SipEventKind::RegistrationEnded:
      if (h.OnRegistrationBye) h.OnRegistrationBye(event.Account);
      break;
  }
}

}  // namespace zorv::voice
