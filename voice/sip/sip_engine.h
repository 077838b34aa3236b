// The SIP engine: owns the SIP socket, the accounts and the calls, reads
// every received datagram, runs registration (with STUN and digest retries),
// messaging and the calls' signalling, and hands its events to the
// program's queue.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "voice/media/call_media.h"
#include "voice/sip/sip_account.h"
#include "voice/sip/sip_call.h"
#include "voice/sip/sip_calls.h"
#include "voice/sip/sip_events.h"
#include "voice/sip/sip_message.h"
#include "voice/sip/udp_socket.h"

namespace zorv::voice {

// "not active", "Already active": an operation the engine's state forbids.
class SipEngineError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct SipEngineOptions {
  int LocalPort = 5060;  // 0: a port the system picks
  // Where events go; none: events are dropped (there is nobody to tell).
  std::shared_ptr<SipEventQueue> Events;
  // The engine's time, for the stamps of the accounts and their timeouts.
  std::function<SipClock::time_point()> Clock = [] { return SipClock::now(); };
  // Offered payload types, in order of preference.
  std::vector<int> Codecs = DefaultCodecList();
  // Runs MaintainSipState every second while active.
  bool MaintainEverySecond = true;
  // What the calls' media runs on.
  CallMediaMakers Media = DefaultCallMediaMakers();
};

class SipEngine {
 public:
  explicit SipEngine(SipEngineOptions options);
  SipEngine(const SipEngine&) = delete;
  SipEngine& operator=(const SipEngine&) = delete;
  // Deactivates first.
  ~SipEngine();

  void Log(std::string text);
  int NextCSeq();
  std::size_t CodecCount() const { return options_.Codecs.size(); }
  int CodecAt(std::size_t index) const { return options_.Codecs.at(index); }
  // The port of the next activation; while active, the port the socket is bound to.
  int LocalPort() const { return localPort_; }
  void SetLocalPort(int port) { localPort_ = port; }
  bool Active() const { return active_; }
  // Creates the socket (its errors reach the caller, the engine then counts
  // as active) or un-registers every registered account and closes it.
  void SetActive(bool active);

  std::shared_ptr<SipAccount> AddAccount(std::string_view server, std::string_view user, std::string_view password,
                                         std::string_view proxy, std::string_view stunServer);
  std::shared_ptr<SipAccount> FindAccountById(std::string_view id) const { return accounts_.FindById(id); }
  std::shared_ptr<SipAccount> FirstAccount() const { return accounts_.FindFirst(); }

  // Starts a registration: a STUN binding request first when the account
  // has a STUN server, else the REGISTER.
  void RegisterAccount(const std::shared_ptr<SipAccount>& account);
  void SendRegister(const std::shared_ptr<SipAccount>& account);
  void UnregisterAccount(const std::shared_ptr<SipAccount>& account);
  // A MESSAGE to `recipient` at the account's server; the text is kept for
  // one retry with credentials.
  void SendTextMessage(const std::shared_ptr<SipAccount>& account, std::string_view recipient, std::string_view text);
  // Sends through the socket; nothing while inactive.
  void SendDatagram(std::string_view bytes, std::string_view host, int port);

  // Calls. The operations that send raise "not active" while inactive.
  // Devices are sound device names; empty or "Default": the default device.
  std::shared_ptr<SipCall> MakeCall(const std::shared_ptr<SipAccount>& account, std::string_view number,
                                    std::string_view inputDevice = {}, std::string_view outputDevice = {});
  // 200 OK with the SDP answer, state 4, media started.
  void AnswerCall(const std::shared_ptr<SipCall>& call);
  // "486 Busy here".
  void RejectCall(const std::shared_ptr<SipCall>& call);
  // BYE on a connected call, CANCEL on an outgoing one that is not; an
  // incoming call that is not connected is left alone.
  void HangUp(const std::shared_ptr<SipCall>& call);
  void HoldCall(const std::shared_ptr<SipCall>& call);
  void ResumeCall(const std::shared_ptr<SipCall>& call);
  // A ringing incoming call is redirected with 302; any other is referred.
  void TransferCall(const std::shared_ptr<SipCall>& call, std::string_view target);
  // Hangs up a call that still runs, stops its media and drops it from the list.
  void EndCall(const std::shared_ptr<SipCall>& call);
  std::shared_ptr<SipCall> FindCall(std::string_view callId) const { return calls_.FindById(callId); }
  std::size_t CallCount() const { return calls_.Count(); }
  // The WAV file, or the spoken text, replaces the call's microphone audio.
  void PlayWav(const std::shared_ptr<SipCall>& call, const std::string& fileName);
  void SpeakText(const std::shared_ptr<SipCall>& call, const std::string& text, const std::string& voice);
  void SendRfc2833Dtmf(const std::shared_ptr<SipCall>& call, std::string_view keys);
  void SendInfoDtmf(const std::shared_ptr<SipCall>& call, std::string_view keys);

  // RTP ports are handed out in steps of 2 above the minimum, up to and
  // including the maximum.
  int NextRtpPort();
  int RtpPortMin() const { return rtpPortMin_; }
  void SetRtpPortMin(int port);
  int RtpPortMax() const { return rtpPortMax_; }
  void SetRtpPortMax(int port);
  // Copied into each new call.
  int SilenceThreshold() const { return silenceThreshold_; }
  void SetSilenceThreshold(int value) { silenceThreshold_ = value; }
  int SilenceTimeout() const { return silenceTimeout_; }
  void SetSilenceTimeout(int milliseconds) { silenceTimeout_ = milliseconds; }

  // Repeats an unanswered STUN request as a REGISTER after 3 s, gives up an
  // unanswered REGISTER after 20 s, refreshes a registration after 600 s,
  // ends calls that are still being set up after 120 s.
  void MaintainSipState();

  // The socket's receiver: one datagram from `address`:`port`.
  void ReceiveSipDatagram(const std::string& address, int port, std::string_view bytes);

 private:
  void Post(SipEventKind kind, std::shared_ptr<SipAccount> account, std::string text = {},
            std::shared_ptr<SipCall> call = nullptr);
  SipClock::time_point Now() const { return options_.Clock(); }
  void RequireActive() const;
  // Sends to the account's server address and port.
  void SendToServer(const SipAccountFields& account, std::string_view text);
  // True when a datagram from `address`:`port` may be read as `message`:
  // a STUN reply from an account's STUN server, anything else from an
  // account's server or proxy at the port the account names for it.
  bool FromKnownPeer(const SipMessage& message, const std::string& address, int port) const;

  void ProcessSipMessage(const SipMessage& message);
  void ProcessStunReply(const SipMessage& message);
  void ProcessRegisterResponse(const SipMessage& message);
  void ProcessOptions(const SipMessage& message);
  void ProcessMessage(const SipMessage& message);
  void ProcessNotify(const SipMessage& message);

  void ProcessInvite(const SipMessage& message);
  void AcceptIncomingCall(const SipMessage& message, const std::shared_ptr<SipAccount>& account);
  void ProcessCallMessage(const std::shared_ptr<SipCall>& call, const SipMessage& message);
  void ProcessInviteOk(const std::shared_ptr<SipCall>& call, const SipMessage& message);
  void ProcessCancel(const SipMessage& message);
  void ProcessBye(const SipMessage& message);
  void ProcessInfo(const SipMessage& message);
  void ProcessRefer(const SipMessage& message);
  // The first of our codecs that `message`'s SDP offers; -1 for none.
  int CommonCodec(const SipMessage& message) const;
  // Takes the codec of `message`'s SDP when it lists payload types.
  void RenegotiateCodec(SipCall& call, const SipMessage& message);
  // Starts the call's media; logs instead when the call has no codec.
  void StartMedia(SipCall& call);
  // The re-INVITE of hold and resume.
  void SendReinvite(SipCall& call, bool hold);
  // Sends to the account's server.
  void SendToCallServer(const SipCall& call, std::string_view text);
  // A response to `request` goes to its first Via (the server without one).
  void SendResponse(const SipCall& call, const SipMessage& request, std::string_view text);

  void StartMaintenance();
  void StopMaintenance();

  SipEngineOptions options_;
  std::atomic<int> localPort_;
  std::atomic<bool> active_{false};
  std::atomic<int> cseq_{0};
  SipAccounts accounts_;
  SipCalls calls_;
  std::atomic<int> rtpPortCounter_{22000};
  std::atomic<int> rtpPortMin_{22000};
  std::atomic<int> rtpPortMax_{24000};
  std::atomic<int> silenceThreshold_{500};
  std::atomic<int> silenceTimeout_{5000};

  std::mutex socketLock_;  // guards the pointer, not the socket's own work
  std::unique_ptr<UdpSocket> socket_;

  std::mutex maintenanceLock_;
  std::condition_variable maintenanceWake_;
  bool maintenanceStop_ = false;
  std::thread maintenance_;
};

}  // namespace zorv::voice
