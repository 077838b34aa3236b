// MP3 (MPEG audio layer III) through LAME, at a constant bit rate chosen
// for speech by sample rate and channels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zorv::tts {

// The bit rate, in kbit/s, used for speech at that rate and channel count.
int SpeechBitRate(int sampleRate, int channels);
struct LameLibrary;
const LameLibrary* Lame();

// The MP3 file's bytes for the samples (interleaved when stereo), encoded
// with the given LAME. Throws TtsError when LAME refuses the format or could
// not be loaded (nullptr).
std::string EncodeMp3(const std::vector<std::int16_t>& samples, int sampleRate, int channels,
                      const LameLibrary* library = Lame());

}  // namespace zorv::tts
