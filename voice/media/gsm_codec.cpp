#include "voice/media/gsm_codec.h"

#include <gsm.h>

#include <algorithm>
#include <array>

namespace zorv::voice {

namespace {

struct GsmDeleter {
  void operator()(gsm_state* state) const { gsm_destroy(state); }
};
using GsmHandle = std::unique_ptr<gsm_state, GsmDeleter>;

class GsmCodec : public AudioCodec {
 public:
  GsmCodec() : encoder_(gsm_create()), decoder_(gsm_create()) {}
  int PayloadType() const override { return 3; }

  std::size_t Decode(std::span<const std::uint8_t> payload, std::span<std::int16_t> out) override {
    if (payload.size() < kGsmFrameBytes || out.size() < kFrameSamples || !decoder_) return 0;
    std::array<gsm_byte, kGsmFrameBytes> frame{};
    std::copy_n(payload.begin(), kGsmFrameBytes, frame.begin());
    if (gsm_decode(decoder_.get(), frame.data(), out.data()) != 0) return 0;  // not a GSM frame
    return kFrameSamples;
  }

  std::size_t Encode(std::span<const std::int16_t, kFrameSamples> frame, std::span<std::uint8_t> out) override {
    if (!encoder_ || out.size() < kGsmFrameBytes) return 0;
    std::copy(frame.begin(), frame.end(), samples_.begin());
    gsm_encode(encoder_.get(), samples_.data(), out.data());
    return kGsmFrameBytes;
  }

 private:
  GsmHandle encoder_;
  GsmHandle decoder_;
  std::array<gsm_signal, kFrameSamples> samples_{};  // gsm_encode takes a non-const buffer
};

}  // namespace

std::unique_ptr<AudioCodec> CreateGsmCodec() { return std::make_unique<GsmCodec>(); }

}  // namespace zorv::voice
