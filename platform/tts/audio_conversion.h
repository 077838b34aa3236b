// From the samples espeak-ng renders (mono, its own rate) to the samples of
// a chosen format: another rate through libsamplerate, and a second channel
// when the format is stereo.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/tts/audio_formats.h"

namespace zorv::tts {

struct SamplerateLibrary;
const SamplerateLibrary* Samplerate();

// Mono samples at `fromRate` converted to `toRate` (the same samples when
// the rates are equal) with the given libsamplerate. Throws TtsError when the
// converter fails or the library could not be loaded (nullptr).
std::vector<std::int16_t> Resample(const std::vector<std::int16_t>& mono, int fromRate, int toRate,
                                   const SamplerateLibrary* library = Samplerate());
// The samples of `format`: resampled, and interleaved twice for stereo.
std::vector<std::int16_t> ToFormat(const std::vector<std::int16_t>& mono, int fromRate, const AudioFormat& format);

}  // namespace zorv::tts
