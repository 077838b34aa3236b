/*
 * Builds the format table once, on the first call of AudioFormats, and hands out a reference to
 * that one list.
 */
#include "platform/tts/audio_formats.h"

namespace zorv::tts {
namespace {

std::vector<AudioFormat> MakeFormats() {
  // The rates an MP3 can carry; WAV takes them all too.
  const struct {
    int rate;
    const char* label;
  } rates[] = {{8000, "8kHz"},   {11025, "11kHz"}, {12000, "12kHz"}, {16000, "16kHz"}, {22050, "22kHz"},
               {24000, "24kHz"}, {32000, "32kHz"}, {44100, "44kHz"}, {48000, "48kHz"}};
  std::vector<AudioFormat> formats;
  // Channels form the outer loop, so the 9 mono formats take indexes 0 to 8 and 16kHz stereo is 9
  // + 3 = 12; an inserted rate would shift saved indexes.
  for (int channels : {1, 2}) {
    for (const auto& r : rates) {
      formats.push_back({std::string(r.label) + " 16Bit " + (channels == 1 ? "Mono" : "Stereo"), r.rate, channels, 16});
    }
  }
  return formats;
}

}  // namespace

const std::vector<AudioFormat>& AudioFormats() {
  static const std::vector<AudioFormat> formats = MakeFormats();
  return formats;
}

}  // namespace zorv::tts
