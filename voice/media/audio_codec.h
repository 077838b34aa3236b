// One call's audio codec: encodes outgoing 20 ms frames into RTP payloads and
// decodes received payloads. Chosen by RTP payload type.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace zorv::voice {

// Call audio is 16-bit signed PCM, mono, 8000 Hz; a frame is 20 ms.
constexpr std::size_t kFrameSamples = 160;
constexpr std::size_t kFrameBytes = kFrameSamples * 2;
// The most payload an RTP packet of ours carries or takes.
constexpr std::size_t kMaxRtpPayload = 1024;

class AudioCodec {
 public:
  virtual ~AudioCodec() = default;
  // Samples per frame; the same for every codec.
  std::size_t FrameSize() const { return kFrameSamples; }
  virtual int PayloadType() const = 0;
  // Decodes one payload into `out`; returns the number of samples written
  // (at most out.size()).
  virtual std::size_t Decode(std::span<const std::uint8_t> payload, std::span<std::int16_t> out) = 0;
  // Encodes one frame into `out` (kMaxRtpPayload bytes of room); returns the
  // payload length in bytes.
  virtual std::size_t Encode(std::span<const std::int16_t, kFrameSamples> frame, std::span<std::uint8_t> out) = 0;
};

// 0 µ-law, 8 A-law, 3 GSM 06.10, 110 Speex when its library was loaded;
// nothing for any other type.
std::unique_ptr<AudioCodec> CreateCodec(int payloadType);
// Whether libspeex.so.1 was loaded at start with every entry point we use.
bool SpeexAvailable();

}  // namespace zorv::voice
