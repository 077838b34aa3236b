// The audio formats speech can be written in, in one fixed order: every
// mono format first, then the stereo ones. The quality list of the console
// stops at the first stereo name, so it offers exactly the mono formats; an
// index saved with a setting keeps meaning the same format.
#pragma once

#include <string>
#include <vector>

namespace zorv::tts {

struct AudioFormat {
  std::string Name;  // "8kHz 16Bit Mono"
  int SampleRate = 0;
  int Channels = 1;
  int BitsPerSample = 16;
};

const std::vector<AudioFormat>& AudioFormats();
// The format the voice program's calls use: 8 kHz, 16 bit, mono.
constexpr int kTelephoneFormatIndex = 0;

}  // namespace zorv::tts
