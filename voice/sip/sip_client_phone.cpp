#include "voice/sip/sip_client_phone.h"

#include <chrono>
#include <stdexcept>

#include "voice/media/sound_devices.h"

namespace zorv::voice {
namespace {

class ClientCall : public PhoneCall {
 public:
  explicit ClientCall(std::shared_ptr<SipCall> call) : call_(std::move(call)) {}
  const std::shared_ptr<SipCall>& Call() const { return call_; }

  int State() const override { return call_->State(); }
  bool Incoming() const override { return call_->Incoming(); }
  void SetSilenceTimeout(int ms) override { call_->SetSilenceTimeout(ms); }
  void SetSilenceThreshold(int threshold) override { call_->SetSilenceThreshold(threshold); }
  std::int64_t LastVoiceTime() const override {
    return std::chrono::duration_cast<std::chrono::milliseconds>(call_->LastVoiceTime().time_since_epoch()).count();
  }
  void SetLastVoiceTime(std::int64_t tick) override {
    call_->SetLastVoiceTime(SipClock::time_point(std::chrono::milliseconds(tick)));
  }
  int OutputEnabled() const override { return call_->OutputEnabled(); }
  void SetOutputEnabled(int enabled) override { call_->SetOutputEnabled(enabled); }
  int InputEnabled() const override { return call_->InputEnabled(); }
  void SetInputEnabled(int enabled) override { call_->SetInputEnabled(enabled); }
  std::string SdpSessionId() const override {
    auto guard = call_->Lock();
    return std::to_string(call_->Fields().Dialog.SdpSessionId);
  }
  int LastStatusCode() const override { return call_->LastStatusCode(); }
  std::string Opaque() const override { return call_->Opaque(); }

 private:
  std::shared_ptr<SipCall> call_;
};

}  // namespace

SipClientPhone::SipClientPhone(SipClient& client) : client_(client) {}

void SipClientPhone::DeliverEventsTo(std::function<void(PhoneEvent)> deliver) {
  SipClientHandlers& h = client_.Handlers;
  h.OnLog = [deliver](const std::string& text) { deliver({PhoneEventKind::Log, nullptr, nullptr, text}); };
  auto callEvent = [this, deliver](PhoneEventKind kind) {
    return [this, deliver, kind](const std::shared_ptr<SipCall>& call) { deliver({kind, Wrap(call), nullptr, ""}); };
  };
  h.OnInvite = callEvent(PhoneEventKind::Invite);
  h.OnInviteOk = callEvent(PhoneEventKind::InviteOk);
  h.OnWavStopped = callEvent(PhoneEventKind::WavStopped);
  h.OnBye = callEvent(PhoneEventKind::Bye);
  h.OnDtmf = [this, deliver](const std::shared_ptr<SipCall>& call, const std::string& key) {
    deliver({PhoneEventKind::Dtmf, Wrap(call), nullptr, key});
  };
  h.OnRegistrationOk = [deliver](const std::shared_ptr<SipAccount>& account) {
    deliver({PhoneEventKind::RegistrationOk, nullptr, account, ""});
  };
  h.OnRegistrationBye = [deliver](const std::shared_ptr<SipAccount>& account) {
    deliver({PhoneEventKind::RegistrationBye, nullptr, account, ""});
  };
}

PhoneCallRef SipClientPhone::Wrap(const std::shared_ptr<SipCall>& call) {
  if (!call) return nullptr;
  for (auto it = calls_.begin(); it != calls_.end();) it = it->second.expired() ? calls_.erase(it) : std::next(it);
  if (auto known = calls_[call.get()].lock()) return known;
  auto wrapped = std::make_shared<ClientCall>(call);
  calls_[call.get()] = wrapped;
  return wrapped;
}

const std::shared_ptr<SipCall>& SipClientPhone::Unwrap(const PhoneCallRef& call) {
  auto* client = dynamic_cast<ClientCall*>(call.get());
  if (!client) throw std::invalid_argument("not a call of the SIP client");
  return client->Call();
}

std::shared_ptr<SipAccount> SipClientPhone::AddAccount(std::string_view server, std::string_view user,
                                                       std::string_view password, std::string_view proxy,
                                                       std::string_view stunServer) {
  return client_.AddAccount(server, user, password, proxy, stunServer);
}

PhoneCallRef SipClientPhone::MakeCall(const std::shared_ptr<SipAccount>& account, std::string_view number,
                                      std::string_view inputDevice, std::string_view outputDevice) {
  return Wrap(client_.MakeCall(account, number, inputDevice, outputDevice));
}

void SipClientPhone::HangUp(const PhoneCallRef& call) { client_.HangUp(Unwrap(call)); }
void SipClientPhone::RejectCall(const PhoneCallRef& call) { client_.RejectCall(Unwrap(call)); }
void SipClientPhone::PlayWav(const PhoneCallRef& call, const std::string& wavFile) {
  client_.PlayWav(Unwrap(call), wavFile);
}
void SipClientPhone::StopWav(const PhoneCallRef& call) { client_.StopWav(Unwrap(call)); }

void SipClientPhone::StartRingTone() {
  ring_.reset();
  ring_ = std::make_unique<RingTone>(WaveOutDeviceByName(kDefaultDeviceEntry));
}

void SipClientPhone::StopRingTone() { ring_.reset(); }

}  // namespace zorv::voice
