// The voice program's seam filled by the SIP client component: its
// operations, its calls seen as the program's calls, and its eight events
// delivered to the program in the order they were raised.
#pragma once

#include <functional>
#include <map>
#include <memory>

#include "voice/media/ring_tone.h"
#include "voice/sip/sip_client.h"
#include "voice/program/voice_phone.h"

namespace zorv::voice {

class SipClientPhone : public VoicePhone {
 public:
  explicit SipClientPhone(SipClient& client);
  SipClientPhone(const SipClientPhone&) = delete;
  SipClientPhone& operator=(const SipClientPhone&) = delete;

  // Routes the client's events to `deliver`.
  void DeliverEventsTo(std::function<void(PhoneEvent)> deliver);

  bool Active() const override { return client_.Active(); }
  void SetActive(bool active) override { client_.SetActive(active); }
  void SetLocalPort(int port) override { client_.LocalPort = port; }
  std::shared_ptr<SipAccount> AddAccount(std::string_view server, std::string_view user, std::string_view password,
                                         std::string_view proxy, std::string_view stunServer) override;
  void RegisterAccount(const std::shared_ptr<SipAccount>& account) override { client_.RegisterAccount(account); }
  PhoneCallRef MakeCall(const std::shared_ptr<SipAccount>& account, std::string_view number,
                        std::string_view inputDevice, std::string_view outputDevice) override;
  void HangUp(const PhoneCallRef& call) override;
  void RejectCall(const PhoneCallRef& call) override;
  void PlayWav(const PhoneCallRef& call, const std::string& wavFile) override;
  void StopWav(const PhoneCallRef& call) override;
  void StartRingTone() override;
  void StopRingTone() override;

  // The program's view of a client call: the same object for the same call.
  PhoneCallRef Wrap(const std::shared_ptr<SipCall>& call);
  static const std::shared_ptr<SipCall>& Unwrap(const PhoneCallRef& call);

 private:
  SipClient& client_;
  std::map<const SipCall*, std::weak_ptr<PhoneCall>> calls_;
  // Rings on the default output device while an incoming call waits.
  std::unique_ptr<RingTone> ring_;
};

}  // namespace zorv::voice
