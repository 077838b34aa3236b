/*
 * Maps the speech settings of the programs to espeak-ng's values.
 */
#include "platform/tts/speech_parameters.h"

#include <algorithm>

namespace zorv::tts {

EspeakParameters ToEspeak(const SpeechParameters& p) {
  constexpr int kMinimumWpm = 80, kNormalWpm = 175, kMaximumWpm = 450;
  const int rate = std::clamp(p.Rate, -10, 10);
  EspeakParameters e;
  // Multiplied before dividing, with fractions dropped towards zero: rate -3 gives 175 - 28 = 147,
  // rate 3 gives 175 + 82 = 257.
  e.WordsPerMinute = rate < 0 ? kNormalWpm + rate * (kNormalWpm - kMinimumWpm) / 10
                              : kNormalWpm + rate * (kMaximumWpm - kNormalWpm) / 10;
  e.Volume = std::clamp(p.Volume, 0, 100);
  e.Pitch = 50 + std::clamp(p.Pitch, -10, 10) * 5;
  return e;
}

}  // namespace zorv::tts
