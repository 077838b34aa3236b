// The call's frame clock: every 20 ms the packet prepared on the last tick
// leaves (or an RFC 2833 event packet in its place), and the next frame is
// encoded into a new packet.
#include <algorithm>
#include <cstring>

#include "voice/sip/network_helpers.h"
#include "voice/sip/sip_call.h"

namespace zorv::voice {

namespace {

constexpr std::size_t kHeaderBytes = 12;
// Event packets per key before the end bit: 9 × 20 ms of tone.
constexpr int kEventPackets = 9;

// A fixed frame of very low noise: a muted line that sends pure silence is
// taken for a dead one by some peers.
constexpr std::array<std::int16_t, 4> kNoisePattern{0, 8, -8, -16};

void PutBigEndian16(std::uint8_t* at, std::uint32_t value) {
  at[0] = static_cast<std::uint8_t>(value >> 8);
  at[1] = static_cast<std::uint8_t>(value);
}

void PutBigEndian32(std::uint8_t* at, std::uint32_t value) {
  PutBigEndian16(at, value >> 16);
  PutBigEndian16(at + 2, value);
}

// The RFC 2833 event code of a key; -1 for a character that is no key.
int EventCode(char key) {
  if (key >= '0' && key <= '9') return key - '0';
  if (key == '*') return 10;
  if (key == '#') return 11;
  return -1;
}

}  // namespace

void SipCall::SendRtp(std::span<const std::uint8_t> bytes) {
  std::lock_guard guard(sendLock_);
  if (!rtpSocket_.valid()) return;
  try {
    SendUdp(rtpSocket_.get(), std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
            remoteRtpPort_, remoteRtpAddress_);
  } catch (const SocketError&) {
    // A lost frame is not worth ending the clock for.
  }
}

void SipCall::SendPreparedPacket() {
  while (!keys_.empty() && EventCode(keys_.front()) < 0) keys_.erase(0, 1);
  if (keys_.empty()) {
    SendRtp(std::span(packet_.data(), kHeaderBytes + payloadLength_));
    return;
  }
  // One event keeps one timestamp, its first, and marks its first packet:
  // receivers take a new timestamp for a new key.
  std::array<std::uint8_t, kHeaderBytes + 4> event{};
  std::copy_n(packet_.begin(), kHeaderBytes, event.begin());
  if (keyPackets_ == 0)
    eventTimestamp_ = static_cast<std::uint32_t>(packet_[4]) << 24 | static_cast<std::uint32_t>(packet_[5]) << 16 |
                      static_cast<std::uint32_t>(packet_[6]) << 8 | packet_[7];
  event[1] = static_cast<std::uint8_t>(kTelephoneEventType | (keyPackets_ == 0 ? 0x80 : 0));
  PutBigEndian32(&event[4], eventTimestamp_);
  event[12] = static_cast<std::uint8_t>(EventCode(keys_.front()));
  PutBigEndian16(&event[14], static_cast<std::uint32_t>(keyPackets_ * 160 + 160));
  ++keyPackets_;
  const bool last = keyPackets_ == kEventPackets;
  event[13] = last ? 0x8A : 10;
  SendRtp(event);
  if (!last) return;
  // The end packet goes three times, each with a sequence number of its own.
  for (int repeat = 0; repeat < 2; ++repeat) {
    ++sequence_;
    PutBigEndian16(&event[2], static_cast<std::uint16_t>(sequence_ - 1));
    SendRtp(event);
  }
  keyPackets_ = 0;
  keys_.erase(0, 1);
}

void SipCall::ReadWavSource(std::span<std::int16_t, kFrameSamples> frame) {
  std::lock_guard guard(wavLock_);
  if (!wav_) return;
  if (wav_->Size() < wav_->Position() + kFrameBytes) {
    wav_.reset();
    Post(SipEventKind::WavStopped);
    return;
  }
  std::array<std::uint8_t, kFrameBytes> bytes{};
  const std::size_t got = wav_->Read(bytes);
  for (std::size_t i = 0; i < kFrameSamples; ++i)
    frame[i] = 2 * i + 1 < got ? static_cast<std::int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8)) : 0;
}

void SipCall::SendRtpFrame(std::span<std::int16_t, kFrameSamples> frame) {
  std::lock_guard guard(frameLock_);
  if (!codec_) return;
  if (packet_[0] != 0) SendPreparedPacket();

  packet_[0] = 0x80;
  packet_[1] = static_cast<std::uint8_t>(codec_->PayloadType());
  PutBigEndian16(&packet_[2], sequence_);
  PutBigEndian32(&packet_[4], samples_);
  PutBigEndian32(&packet_[8], ssrc_);

  ReadWavSource(frame);
  std::fill(packet_.begin() + kHeaderBytes, packet_.end(), 0);
  if (inputEnabled_ == 0 && !HasWavSource()) {
    for (std::size_t i = 0; i < kFrameSamples; ++i) frame[i] = kNoisePattern[i % kNoisePattern.size()];
  }
  payloadLength_ = std::min(
      codec_->Encode(frame, std::span(packet_.data() + kHeaderBytes, kMaxRtpPayload)), kMaxRtpPayload);
  ++sequence_;
  samples_ += static_cast<std::uint32_t>(codec_->FrameSize());
}

}  // namespace zorv::voice
