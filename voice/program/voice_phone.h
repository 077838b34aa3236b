// What the voice program needs of the SIP client component: one account,
// calls made, answered, rejected and hung up, a spoken WAV played into a
// call, and the ring tone of an incoming call. The program drives calls
// through this seam only, so its lines can be run against a stand-in.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "voice/sip/sip_account.h"

namespace zorv::voice {

// A call as the program sees it. State: 0 idle, 3 ringing incoming,
// 4 connected; other values are calls on their way.
class PhoneCall {
 public:
  static constexpr int kIdle = 0;
  static constexpr int kRinging = 3;
  static constexpr int kConnected = 4;

  virtual ~PhoneCall() = default;
  virtual int State() const = 0;
  virtual bool Incoming() const = 0;
  virtual void SetSilenceTimeout(int milliseconds) = 0;
  virtual void SetSilenceThreshold(int threshold) = 0;
  virtual std::int64_t LastVoiceTime() const = 0;
  virtual void SetLastVoiceTime(std::int64_t tick) = 0;
  virtual int OutputEnabled() const = 0;
  virtual void SetOutputEnabled(int enabled) = 0;
  virtual int InputEnabled() const = 0;
  virtual void SetInputEnabled(int enabled) = 0;
  virtual std::string SdpSessionId() const = 0;
  virtual int LastStatusCode() const = 0;
  virtual std::string Opaque() const = 0;
};
using PhoneCallRef = std::shared_ptr<PhoneCall>;

// The component. Operations throw std::exception with a text when the
// component refuses them (not active, an address it cannot use).
class VoicePhone {
 public:
  virtual ~VoicePhone() = default;
  virtual bool Active() const = 0;
  virtual void SetActive(bool active) = 0;
  // The local SIP port of the next activation.
  virtual void SetLocalPort(int port) = 0;
  virtual std::shared_ptr<SipAccount> AddAccount(std::string_view server, std::string_view user,
                                                 std::string_view password, std::string_view proxy,
                                                 std::string_view stunServer) = 0;
  virtual void RegisterAccount(const std::shared_ptr<SipAccount>& account) = 0;
  // Devices are sound device names; "Default" is the system's default.
  virtual PhoneCallRef MakeCall(const std::shared_ptr<SipAccount>& account, std::string_view number,
                                std::string_view inputDevice, std::string_view outputDevice) = 0;
  virtual void HangUp(const PhoneCallRef& call) = 0;
  // Refuses a ringing call with "486 Busy here"; the call's end is reported
  // before this returns.
  virtual void RejectCall(const PhoneCallRef& call) = 0;
  // The file replaces the call's microphone until it ends; its end is
  // reported as a WAV-stopped event.
  virtual void PlayWav(const PhoneCallRef& call, const std::string& wavFile) = 0;
  virtual void StopWav(const PhoneCallRef& call) = 0;
  // The ring tone of an incoming call on the default output device; at most
  // one plays.
  virtual void StartRingTone() = 0;
  virtual void StopRingTone() = 0;
};

// What the component reports, in the order it happened.
enum class PhoneEventKind { Log, Invite, InviteOk, Dtmf, WavStopped, Bye, RegistrationOk, RegistrationBye };

struct PhoneEvent {
  PhoneEventKind Kind = PhoneEventKind::Log;
  PhoneCallRef Call;
  std::shared_ptr<SipAccount> Account;
  // The log text, or the key ("0"-"9", "*", "#", "A"-"D"; "s" a silence
  // longer than the call's timeout, "S" voice heard).
  std::string Text;
};

}  // namespace zorv::voice
