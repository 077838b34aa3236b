// One call: its dialog and signalling values (guarded by the call's lock),
// and its media stream: the RTP socket, the media threads, the codec, the
// audio source, the RFC 2833 key queue and the silence detector. The media
// threads never take the call's lock: what they read has locks of its own.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "common/files/file_lock.h"
#include "voice/media/call_media.h"
#include "voice/media/media_call.h"
#include "voice/sip/sip_account_fields.h"
#include "voice/sip/sip_dialog.h"
#include "voice/sip/sip_events.h"

namespace zorv::voice {

class SipAccount;
class SipMessage;

// Call states.
enum CallStates : int {
  kCallIdle = 0,
  kInviteSent = 1,
  kInviteWithCredentialsSent = 2,
  kRinging = 3,
  kConnected = 4,
  kOnHold = 7,
  kReferSent = 8,
  kReferWithCredentialsSent = 9,
};

// The payload type of RFC 2833 telephone events, as our SDP names it.
inline constexpr int kTelephoneEventType = 101;

// The signalling values of a call besides its dialog.
struct SipCallFields {
  SipDialog Dialog;
  bool Incoming = false;
  bool OnHold = false;
  std::string RemoteHost;  // where the peer's signalling goes
  std::string RemotePort;
  std::string ResponseHost;  // first Via of the last request
  std::string ResponsePort;
  std::string ToHostPort;  // of an incoming INVITE
  int LastStatusCode = 0;  // of the last response handled; 0 for a request
  std::string InputDevice;  // sound device names; empty: the default device
  std::string OutputDevice;
  // For the program's own use.
  int UserValueA = 0;
  int UserValueB = 0;
  int UserFlag = 0;
};

class SipCall : public MediaCall, public std::enable_shared_from_this<SipCall> {
 public:
  using Clock = std::function<SipClock::time_point()>;

  // A call in state 0 with the given Call-ID (a fresh one when empty), a
  // fresh tag and branch, sending its events to `events` (none: dropped).
  SipCall(std::shared_ptr<SipAccount> account, std::string_view callId, std::shared_ptr<SipEventQueue> events,
          CallMediaMakers makers, Clock clock);
  SipCall(const SipCall&) = delete;
  SipCall& operator=(const SipCall&) = delete;
  ~SipCall() override;

  // The call's lock, for the engine's and the program's threads; the same
  // thread may take it again.
  std::unique_lock<std::recursive_mutex> Lock() const { return std::unique_lock(lock_); }
  // For a holder of the lock.
  SipCallFields& Fields() { return fields_; }
  const SipCallFields& Fields() const { return fields_; }
  SipDialog& Dialog() { return fields_.Dialog; }

  const std::shared_ptr<SipAccount>& Account() const { return account_; }
  std::string CallId() const;
  bool Incoming() const;
  SipClock::time_point CreatedAt() const { return createdAt_; }
  int LastStatusCode() const;
  // The status text of the stored challenge (empty without one).
  std::string LastStatus() const;
  std::string Opaque() const;

  int State() const { return state_; }
  // Posts the call-ended event when the state becomes 0; setting the state
  // the call is in does nothing.
  void SetState(int state);

  // The codec for `payloadType`, replacing the call's; none when its maker
  // does not know the type. The dialog's codec follows.
  void SetCodec(int payloadType);
  int CodecType() const;

  // Opens the RTP socket on the local RTP port and starts the media threads;
  // false without a codec (no media then). SetMedia(false) stops them and
  // closes the socket.
  bool SetMedia(bool running);
  bool MediaRunning() const { return mediaRunning_; }
  void SetRemoteRtp(std::string address, int port);

  // Replaces the microphone audio until the source ends; none: microphone again.
  void SetWavSource(std::unique_ptr<WavSource> source);
  bool HasWavSource() const;
  // Appended to the RFC 2833 key queue, sent by the frame clock.
  void QueueRfc2833Keys(std::string_view keys);

  void SetSilenceThreshold(int value) { silenceThreshold_ = value; }
  void SetSilenceTimeout(int milliseconds) { silenceTimeout_ = milliseconds; }
  int SilenceTimeout() const { return silenceTimeout_; }
  SipClock::time_point LastVoiceTime() const;
  void SetLastVoiceTime(SipClock::time_point when);
  void SetOutputEnabled(int value) { outputEnabled_ = value & 0x7F; }
  int InputEnabled() const { return inputEnabled_; }
  void SetInputEnabled(int value) { inputEnabled_ = value & 0x7F; }

  // Posts a DTMF event ("s" silence, "S" voice, or a key's first character).
  void ReportDtmf(std::string_view text);
  void ReportSilence() { ReportDtmf("s"); }
  void ReportVoice() { ReportDtmf("S"); }

  // MediaCall
  void SendRtpFrame(std::span<std::int16_t, kFrameSamples> frame) override;
  void NotifyIncomingFrame(std::span<const std::int16_t> frame) override;
  void ReportDtmfKey(std::string_view key) override;
  void DetectSilenceAndVoice(bool silent) override;
  int SilenceThreshold() const override { return silenceThreshold_; }
  int OutputEnabled() const override { return outputEnabled_; }
  std::string RemoteRtpAddress() const override;
  int RemoteRtpPort() const override;

 private:
  void Post(SipEventKind kind, std::string text = {});
  // Sends the bytes to the remote RTP address; nothing without one.
  void SendRtp(std::span<const std::uint8_t> bytes);
  // Sends the prepared packet, or an RFC 2833 event packet in its place.
  void SendPreparedPacket();
  // Replaces `frame` with the WAV source's next frame; drops an ended source.
  void ReadWavSource(std::span<std::int16_t, kFrameSamples> frame);

  std::shared_ptr<SipAccount> account_;
  // Weak: the queue holds events that hold the call.
  std::weak_ptr<SipEventQueue> events_;
  CallMediaMakers makers_;
  Clock clock_;
  const SipClock::time_point createdAt_;

  mutable std::recursive_mutex lock_;
  SipCallFields fields_;
  std::atomic<int> state_{kCallIdle};

  // Media: started and stopped under mediaLock_, never while the call's
  // lock waits on the media threads' work.
  std::mutex mediaLock_;
  std::atomic<bool> mediaRunning_{false};
  UniqueFd rtpSocket_;
  std::unique_ptr<CallMediaThreads> threads_;

  mutable std::mutex sendLock_;  // the remote address and the sending
  std::string remoteRtpAddress_;
  int remoteRtpPort_ = 0;

  // The frame clock's packet, the codec and the key queue.
  std::mutex frameLock_;
  std::unique_ptr<AudioCodec> codec_;
  std::atomic<int> codecType_{-1};
  std::array<std::uint8_t, 12 + kMaxRtpPayload> packet_{};
  std::size_t payloadLength_ = 0;
  std::uint16_t sequence_ = 0;
  std::uint32_t samples_ = 0;
  std::uint32_t ssrc_ = 0;
  std::string keys_;
  int keyPackets_ = 0;
  std::uint32_t eventTimestamp_ = 0;

  mutable std::mutex wavLock_;
  std::unique_ptr<WavSource> wav_;

  std::atomic<int> silenceThreshold_{500};
  std::atomic<int> silenceTimeout_{5000};
  std::atomic<int> outputEnabled_{1};
  std::atomic<int> inputEnabled_{1};
  std::atomic<SipClock::duration> lastVoiceTime_;
  std::atomic<SipClock::duration> lastKeyTime_;
  std::atomic<int> voicedFrames_{0};
};

}  // namespace zorv::voice
