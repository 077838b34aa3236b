// A RIFF WAVE file of 16-bit PCM samples.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zorv::tts {

// The whole file: the 44-byte header and the samples (interleaved when
// `channels` is 2), little-endian.
std::string WavFileBytes(const std::vector<std::int16_t>& samples, int sampleRate, int channels);

}  // namespace zorv::tts
