#include "voice/sip/sip_call.h"

#include <random>

#include "voice/sip/network_helpers.h"
#include "voice/sip/sip_account.h"
#include "voice/sip/sip_id.h"

namespace zorv::voice {

namespace {

int RandomBelow(int bound) {
  static thread_local std::mt19937 generator{std::random_device{}()};
  return std::uniform_int_distribution<int>(0, bound - 1)(generator);
}

}  // namespace

SipCall::SipCall(std::shared_ptr<SipAccount> account, std::string_view callId, std::shared_ptr<SipEventQueue> events,
                 CallMediaMakers makers, Clock clock)
    : account_(std::move(account)),
      events_(std::move(events)),
      makers_(std::move(makers)),
      clock_(std::move(clock)),
      createdAt_(clock_()),
      lastVoiceTime_(createdAt_.time_since_epoch()),
      lastKeyTime_(SipClock::duration::min() / 2) {
  SipDialog& d = fields_.Dialog;
  d.CallId = callId.empty() ? NewSipId() : std::string(callId);
  d.LocalTag = NewSipTag();
  d.Branch = NewSipBranch();
  d.SdpSessionId = RandomBelow(55000) + 1234;
  const auto tick = std::chrono::duration_cast<std::chrono::milliseconds>(SipClock::now().time_since_epoch());
  ssrc_ = static_cast<std::uint32_t>(RandomBelow(5000)) + static_cast<std::uint32_t>(tick.count());
}

SipCall::~SipCall() {
  try {
    SetMedia(false);
  } catch (...) {
  }
}

std::string SipCall::CallId() const {
  auto guard = Lock();
  return fields_.Dialog.CallId;
}

bool SipCall::Incoming() const {
  auto guard = Lock();
  return fields_.Incoming;
}

int SipCall::LastStatusCode() const {
  auto guard = Lock();
  return fields_.LastStatusCode;
}

std::string SipCall::LastStatus() const {
  auto guard = Lock();
  return fields_.Dialog.Challenge.LastStatus;
}

std::string SipCall::Opaque() const {
  auto guard = Lock();
  return fields_.Dialog.Challenge.Opaque;
}

void SipCall::Post(SipEventKind kind, std::string text) {
  // A call being destroyed (its media threads still stopping) has nobody left to tell.
  auto self = weak_from_this().lock();
  auto events = events_.lock();
  if (events && self) events->Post({kind, std::move(text), nullptr, std::move(self)});
}

void SipCall::SetState(int state) {
  if (state_.exchange(state) == state) return;
  if (state == kCallIdle) Post(SipEventKind::CallEnded);
}

void SipCall::SetCodec(int payloadType) {
  std::unique_ptr<AudioCodec> codec = payloadType >= 0 && makers_.Codecs ? makers_.Codecs(payloadType) : nullptr;
  const int type = codec ? payloadType : -1;
  {
    std::lock_guard guard(frameLock_);
    codec_ = std::move(codec);
    codecType_ = type;
  }
  auto guard = Lock();
  fields_.Dialog.Codec = type;
}

int SipCall::CodecType() const { return codecType_; }

void SipCall::SetRemoteRtp(std::string address, int port) {
  std::lock_guard guard(sendLock_);
  remoteRtpAddress_ = std::move(address);
  remoteRtpPort_ = port;
}

std::string SipCall::RemoteRtpAddress() const {
  std::lock_guard guard(sendLock_);
  return remoteRtpAddress_;
}

int SipCall::RemoteRtpPort() const {
  std::lock_guard guard(sendLock_);
  return remoteRtpPort_;
}

bool SipCall::SetMedia(bool running) {
  // Read before the media lock: the engine takes the call's lock first.
  int localPort = 0;
  CallMediaRequest request;
  if (running) {
    auto guard = Lock();
    localPort = fields_.Dialog.LocalRtpPort;
    request.InputDevice = fields_.InputDevice;
    request.OutputDevice = fields_.OutputDevice;
  }
  std::lock_guard media(mediaLock_);
  if (!running) {
    threads_.reset();
    mediaRunning_ = false;
    std::lock_guard send(sendLock_);
    rtpSocket_ = UniqueFd();
    return true;
  }
  if (mediaRunning_) return true;
  // A call without an agreed codec has nothing to send or play.
  if (codecType_ < 0) return false;
  UniqueFd socket = CreateUdpSocket(localPort);
  request.Call = this;
  request.RtpSocket = socket.get();
  request.PayloadType = codecType_;
  {
    std::lock_guard send(sendLock_);
    rtpSocket_ = std::move(socket);
  }
  try {
    if (!makers_.Threads) throw SocketError("no media threads");
    threads_ = makers_.Threads(request);
  } catch (...) {
    std::lock_guard send(sendLock_);
    rtpSocket_ = UniqueFd();
    throw;
  }
  mediaRunning_ = true;
  return true;
}

void SipCall::SetWavSource(std::unique_ptr<WavSource> source) {
  std::lock_guard guard(wavLock_);
  wav_ = std::move(source);
}

bool SipCall::HasWavSource() const {
  std::lock_guard guard(wavLock_);
  return wav_ != nullptr;
}

void SipCall::QueueRfc2833Keys(std::string_view keys) {
  std::lock_guard guard(frameLock_);
  keys_.append(keys);
}

SipClock::time_point SipCall::LastVoiceTime() const { return SipClock::time_point(lastVoiceTime_.load()); }

void SipCall::SetLastVoiceTime(SipClock::time_point when) { lastVoiceTime_ = when.time_since_epoch(); }

void SipCall::ReportDtmf(std::string_view text) {
  if (!text.empty()) Post(SipEventKind::Dtmf, std::string(text.substr(0, 1)));
}

void SipCall::ReportDtmfKey(std::string_view key) {
  const auto now = clock_().time_since_epoch();
  const auto last = lastKeyTime_.exchange(now);
  // A tone heard over several windows is one key.
  if (now - last >= std::chrono::milliseconds(120) && !key.empty()) ReportDtmf(key);
}

void SipCall::DetectSilenceAndVoice(bool silent) {
  const auto now = clock_();
  if (silent) {
    if (now - LastVoiceTime() > std::chrono::milliseconds(silenceTimeout_.load())) {
      ReportSilence();
      SetLastVoiceTime(now);
    }
    voicedFrames_ = 0;
    return;
  }
  ReportVoice();
  if (++voicedFrames_ >= 2) {
    // Once the callee speaks, a shorter pause is enough to answer it.
    if (silenceTimeout_ > 500) silenceTimeout_ -= 500;
    SetLastVoiceTime(now);
    voicedFrames_ = 0;
  }
}

void SipCall::NotifyIncomingFrame(std::span<const std::int16_t>) {
  // No frame sinks are attached in this program.
}

}  // namespace zorv::voice
