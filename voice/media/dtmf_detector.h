// In-band DTMF detection over one 20 ms frame: a bank of 18 Goertzel filters
// at the DTMF frequencies and the gaps between them. The same bank tells
// silence from sound.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "voice/media/audio_codec.h"

namespace zorv::voice {

constexpr std::size_t kToneBins = 18;

// The power of each bin over 160 unsigned 8-bit samples (128 is zero).
std::array<double, kToneBins> ToneBinPowers(std::span<const std::uint8_t, kFrameSamples> samples);
// The key ("0" to "9", "*", "#") whose row and column tones stand out in the
// frame, or empty.
std::string DetectInbandDtmf(std::span<const std::uint8_t, kFrameSamples> samples);
// Whether the largest bin power is below `threshold`.
bool IsSilentFrame(std::span<const std::uint8_t, kFrameSamples> samples, int threshold);
// A frame of 16-bit samples as the detector's 8-bit samples.
std::array<std::uint8_t, kFrameSamples> DetectorSamples(std::span<const std::int16_t> frame);

}  // namespace zorv::voice
