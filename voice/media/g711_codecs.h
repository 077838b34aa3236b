// G.711 µ-law and A-law. µ-law is encoded with the reference segment search;
// A-law goes through µ-law both ways (the table encoder, then the G.711
// transcoding tables), so it carries µ-law's quantisation.
#pragma once

#include <cstdint>
#include <memory>

#include "voice/media/audio_codec.h"

namespace zorv::voice {

// The reference µ-law encoder (14-bit magnitude, bias 33, clip 8159).
std::uint8_t LinearToUlaw(std::int16_t sample);
// The table-driven µ-law encoder (bias 132, clip 32635).
std::uint8_t LinearToUlawByTable(std::int16_t sample);
std::int16_t UlawToLinear(std::uint8_t code);
std::uint8_t UlawToAlaw(std::uint8_t code);
std::uint8_t AlawToUlaw(std::uint8_t code);

std::unique_ptr<AudioCodec> CreatePcmuCodec();
std::unique_ptr<AudioCodec> CreatePcmaCodec();

}  // namespace zorv::voice
