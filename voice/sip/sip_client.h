// The door into the SIP user agent for the voice program: owns the engine
// while active, forwards the program's operations to it, and turns the
// engine's events into eight handlers, raised on the thread that drains the
// queue (the program's main thread), never on the engine's or media threads.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "voice/sip/sip_engine.h"

namespace zorv::voice {

// How the program means to send keys; the client itself reads nothing of it.
enum class DtmfMethod { InBand, Rfc2833, SipInfo };

struct SipClientHandlers {
  std::function<void(const std::string& text)> OnLog;
  std::function<void(const std::shared_ptr<SipCall>&)> OnInvite;
  std::function<void(const std::shared_ptr<SipCall>&)> OnInviteOk;
  // A key "0"-"9", "*", "#", "A"-"D", or "s" (silence) and "S" (voice).
  std::function<void(const std::shared_ptr<SipCall>&, const std::string& key)> OnDtmf;
  std::function<void(const std::shared_ptr<SipCall>&)> OnWavStopped;
  std::function<void(const std::shared_ptr<SipCall>&)> OnBye;
  std::function<void(const std::shared_ptr<SipAccount>&)> OnRegistrationOk;
  std::function<void(const std::shared_ptr<SipAccount>&)> OnRegistrationBye;
};

class SipClient {
 public:
  explicit SipClient(CallMediaMakers media = DefaultCallMediaMakers());
  SipClient(const SipClient&) = delete;
  SipClient& operator=(const SipClient&) = delete;
  ~SipClient();

  SipClientHandlers Handlers;

  // Settings; the ports and the RTP range apply at the next activation.
  int LocalPort = 5075;
  int RtpPortMin = 22000;
  int RtpPortMax = 24000;
  DtmfMethod Dtmf = DtmfMethod::InBand;
  int SilenceThreshold() const { return silenceThreshold_; }
  void SetSilenceThreshold(int value);
  int SilenceTimeout() const { return silenceTimeout_; }
  void SetSilenceTimeout(int milliseconds);
  // The engine's clock and maintenance (tests move time themselves).
  std::function<SipClock::time_point()> Clock = [] { return SipClock::now(); };
  bool MaintainEverySecond = true;

  bool Active() const { return active_; }
  // A new engine on LocalPort replaces any held before; its socket errors
  // reach the caller. Inactive: BYE for connected calls, un-REGISTER for
  // registered accounts, and the engine is gone.
  void SetActive(bool active);
  // The engine, for the operations the client does not forward; raises
  // "not active" without one.
  SipEngine& Engine() const;

  std::shared_ptr<SipAccount> AddAccount(std::string_view server, std::string_view user, std::string_view password,
                                         std::string_view proxy, std::string_view stunServer);
  // Stamps the account with now, then registers it.
  void RegisterAccount(const std::shared_ptr<SipAccount>& account);
  // Devices are sound device names; empty or "Default": the default device.
  std::shared_ptr<SipCall> MakeCall(const std::shared_ptr<SipAccount>& account, std::string_view number,
                                    std::string_view inputDevice = {}, std::string_view outputDevice = {});
  void HangUp(const std::shared_ptr<SipCall>& call);
  // "486 Busy here", the call ended, and OnBye raised before returning.
  void RejectCall(const std::shared_ptr<SipCall>& call);
  // The file replaces the call's microphone audio until it ends (OnWavStopped).
  void PlayWav(const std::shared_ptr<SipCall>& call, const std::string& fileName);
  // Back to the microphone; no event.
  void StopWav(const std::shared_ptr<SipCall>& call);

  // Raises the handler of every waiting event, in order; how many there were.
  std::size_t DispatchSipEvents();
  // Waits up to `timeout` for an event, then dispatches every waiting one.
  std::size_t WaitAndDispatch(std::chrono::milliseconds timeout);

 private:
  void Dispatch(const SipEvent& event);

  CallMediaMakers media_;
  std::shared_ptr<SipEventQueue> events_ = std::make_shared<SipEventQueue>();
  std::unique_ptr<SipEngine> engine_;
  bool active_ = false;
  int silenceThreshold_ = 500;
  int silenceTimeout_ = 5000;
};

}  // namespace zorv::voice
