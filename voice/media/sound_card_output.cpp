#include "voice/media/sound_card_output.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

#include "voice/media/dtmf_detector.h"
#include "voice/sip/network_helpers.h"

namespace zorv::voice {

namespace {

constexpr std::size_t kMostDatagram = 4096;
constexpr std::size_t kRtpHeader = 12;
constexpr int kEventPayloadType = 101;
constexpr std::int64_t kInbandRepeatMs = 250;
// How often the thread looks for finished play buffers while no packet comes.
constexpr int kBufferCheckMs = 10;
constexpr const char* kEventKeys = "0123456789*#ABCD";

std::int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void Wake(const UniqueFd& fd) {
  std::uint64_t one = 1;
  if (write(fd.get(), &one, sizeof one) < 0) {
  }
}

}  // namespace

SoundCardOutput::SoundCardOutput(MediaCall& call, std::unique_ptr<AudioCodec> decoder, std::string outputDevice)
    : call_(call), device_(std::move(outputDevice)), decoder_(std::move(decoder)) {
  OpenedPlayer opened = OpenPcmPlayer(device_, 8000);
  player_ = std::move(opened.Player);
  deviceError_ = std::move(opened.Error);
  Start();
}

SoundCardOutput::SoundCardOutput(MediaCall& call, std::unique_ptr<AudioCodec> decoder,
                                 std::unique_ptr<PcmPlayer> player)
    : call_(call), player_(std::move(player)), decoder_(std::move(decoder)) {
  Start();
}

void SoundCardOutput::Start() {
  wake_ = UniqueFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  for (auto& buffer : buffers_) buffer.assign(kPlayBufferBytes / 2, 0);
  thread_ = std::jthread([this](std::stop_token stop) { Run(stop); });
}

SoundCardOutput::~SoundCardOutput() {
  thread_.request_stop();
  Wake(wake_);
  if (thread_.joinable()) thread_.join();
}

void SoundCardOutput::SetSocket(int socket) {
  {
    std::lock_guard guard(lock_);
    socket_ = socket;
  }
  Wake(wake_);
}

std::string SoundCardOutput::DeviceError() const {
  std::lock_guard guard(lock_);
  return deviceError_;
}

void SoundCardOutput::Run(std::stop_token stop) {
  while (!stop.stop_requested()) {
    int socket;
    {
      std::lock_guard guard(lock_);
      socket = socket_;
    }
    std::array<pollfd, 2> fds{{{wake_.get(), POLLIN, 0}, {socket, POLLIN, 0}}};
    poll(fds.data(), socket >= 0 ? 2 : 1, kBufferCheckMs);
    if (stop.stop_requested()) break;
    if (socket >= 0 && (fds[1].revents & POLLNVAL) != 0) {
      // Closed under us: stop reading it rather than spin on it.
      std::lock_guard guard(lock_);
      if (socket_ == socket) socket_ = -1;
    }
    if ((fds[0].revents & POLLIN) != 0) {
      std::uint64_t count = 0;
      if (read(wake_.get(), &count, sizeof count) < 0) {
      }
    }
    try {
      std::lock_guard guard(lock_);
      FreeFinishedBuffers();
      ReceiveRtpAndPlay();
    } catch (...) {
      // A bad packet or a failed hook loses that packet only.
    }
  }
}

void SoundCardOutput::FreeFinishedBuffers() {
  for (std::size_t n = player_->TakeFinished(); n > 0 && !writtenOrder_.empty(); --n) {
    inUse_[writtenOrder_.front()] = false;
    writtenOrder_.pop_front();
    ++freeBuffers_;
  }
}

void SoundCardOutput::ReceiveRtpAndPlay() {
  ReceivedDatagram datagram;
  while (socket_ >= 0 && ReceiveUdp(socket_, kMostDatagram, datagram)) {
    if (!FromRemote(datagram.Address, datagram.Port)) continue;
    HandleDatagram(datagram.Bytes);
    FreeFinishedBuffers();
  }
}

bool SoundCardOutput::FromRemote(const std::string& address, int port) {
  if (port != call_.RemoteRtpPort()) return false;
  std::string remote = call_.RemoteRtpAddress();
  if (remote == address) return true;
  if (IsDottedAddress(remote)) return false;
  // A host name in the SDP: compare with its address, looked up once.
  if (remote != resolvedFor_) {
    resolvedFor_ = remote;
    resolvedAddress_ = LookupHostAddressOrEmpty(remote);
  }
  return !resolvedAddress_.empty() && resolvedAddress_ == address;
}

bool SoundCardOutput::HandleDatagram(const std::string& bytes) {
  if (bytes.size() < kRtpHeader) return false;
  // A 12-byte header and at most 1024 payload bytes are used.
  std::size_t length = std::min(bytes.size(), kRtpHeader + kMaxRtpPayload);
  auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };

  if (byte(1) == kEventPayloadType) {
    if (length < kRtpHeader + 4) return false;
    std::uint8_t code = byte(kRtpHeader);
    bool end = (byte(kRtpHeader + 1) & 0x80) != 0;
    if (!end && !eventInProgress_ && code < 16) call_.ReportDtmfKey(std::string(1, kEventKeys[code]));
    eventInProgress_ = !end;
    return true;
  }

  int payloadType = byte(1) & 0x7F;
  if ((payloadType == 0 || payloadType == 3 || payloadType == 8) &&
      (!decoder_ || decoder_->PayloadType() != payloadType))
    decoder_ = CreateCodec(payloadType);
  if (!decoder_ || payloadType != decoder_->PayloadType()) return false;

  std::size_t payloadLength = length - kRtpHeader;
  if ((byte(0) & 0x20) != 0) {
    std::size_t padding = byte(bytes.size() - 1);
    payloadLength = padding <= payloadLength ? payloadLength - padding : 0;
  }
  std::array<std::int16_t, kMaxRtpPayload * 2> decoded{};
  std::size_t samples = decoder_->Decode(
      std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()) + kRtpHeader, payloadLength), decoded);
  if (samples == 0) return false;
  std::span<const std::int16_t> frame(decoded.data(), samples);
  if (samples >= kFrameSamples) DetectKeysAndSilence(frame.first(kFrameSamples));

  auto sequence = static_cast<std::uint16_t>((byte(2) << 8) | byte(3));
  jitter_.emplace(ExtendSequence(sequence), std::vector<std::int16_t>(frame.begin(), frame.end()));
  Play(samples * 2);
  return true;
}

std::int64_t SoundCardOutput::ExtendSequence(std::uint16_t sequence) {
  if (lastSequence_ < 0) {
    // Far from zero, so that a frame just before the first stays above it.
    lastSequence_ = (std::int64_t{1} << 32) + sequence;
    return lastSequence_;
  }
  // The nearest number with these low 16 bits: a step of at most half the
  // range either way.
  auto step = static_cast<std::int16_t>(sequence - static_cast<std::uint16_t>(lastSequence_ & 0xFFFF));
  std::int64_t extended = lastSequence_ + step;
  lastSequence_ = std::max(lastSequence_, extended);
  return extended;
}

void SoundCardOutput::DetectKeysAndSilence(std::span<const std::int16_t> frame) {
  std::array<std::uint8_t, kFrameSamples> bytes = DetectorSamples(frame);
  keyWindow_ += DetectInbandDtmf(bytes);
  if (keyWindow_.size() > 3) keyWindow_.erase(0, keyWindow_.size() - 3);
  if (keyWindow_.size() == 3) {
    std::int64_t now = NowMs();
    // One key per tone: three frames of it, and 250 ms since the last report.
    if (now - lastInbandReport_ >= kInbandRepeatMs && keyWindow_[0] == keyWindow_[1] &&
        keyWindow_[1] == keyWindow_[2])
      call_.ReportDtmfKey(keyWindow_.substr(0, 1));
    lastInbandReport_ = now;
    keyWindow_.clear();
    return;
  }
  call_.DetectSilenceAndVoice(IsSilentFrame(bytes, call_.SilenceThreshold()));
}

void SoundCardOutput::WriteBuffer(std::size_t index, std::size_t byteCount) {
  std::vector<std::int16_t>& buffer = buffers_[index];
  std::size_t samples = std::min(byteCount / 2, buffer.size());
  samples = std::min(samples, playBuffer_.size());
  std::copy_n(playBuffer_.begin(), samples, buffer.begin());
  playBuffer_.erase(playBuffer_.begin(), playBuffer_.begin() + static_cast<std::ptrdiff_t>(samples));
  std::span<const std::int16_t> filled(buffer.data(), samples);
  call_.NotifyIncomingFrame(filled);
  if (call_.OutputEnabled() == 0) std::fill(buffer.begin(), buffer.end(), 0);
  inUse_[index] = true;
  writtenOrder_.push_back(index);
  --freeBuffers_;
  player_->Write(filled);
}

void SoundCardOutput::Play(std::size_t byteCount) {
  if (jitter_.size() > kJitterFrames) {
    auto first = jitter_.begin();
    playBuffer_.insert(playBuffer_.end(), first->second.begin(), first->second.end());
    jitter_.erase(first);
  }
  std::size_t samples = byteCount / 2;
  if (freeBuffers_ == kPlayBuffers) {
    if (playBuffer_.size() >= 2 * samples) {
      WriteBuffer(0, byteCount);
      WriteBuffer(1, byteCount);
    }
  } else if (freeBuffers_ == 0) {
    // Nothing can play now: what waits is dropped rather than queued.
    playBuffer_.clear();
  } else if (playBuffer_.size() >= samples) {
    auto unused = std::find(inUse_.begin(), inUse_.end(), false);
    std::size_t index = unused == inUse_.end() ? 0 : static_cast<std::size_t>(unused - inUse_.begin());
    WriteBuffer(index, byteCount);
  }
}

}  // namespace zorv::voice
