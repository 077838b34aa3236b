// Rate, volume and pitch as the programs set them, and the one mapping of
// those into espeak-ng's own ranges.
//
//   rate   -10 .. 10   ->  80 .. 175 .. 450 words a minute (0 is espeak's normal
//                          175; each step below adds 9.5 fewer, each above 27.5 more)
//   volume   0 .. 100  ->  0 .. 100 (espeak's normal loudness is 100; it can go
//                          louder, but then clips)
//   pitch  -10 .. 10   ->  0 .. 50 .. 100 (5 per step; 50 is espeak's normal)
//
// Values outside the ranges are taken as the nearest end.
#pragma once

namespace zorv::tts {

struct SpeechParameters {
  int Rate = 0;
  int Volume = 100;
  int Pitch = 0;
};

struct EspeakParameters {
  int WordsPerMinute = 175;
  int Volume = 100;
  int Pitch = 50;
};

EspeakParameters ToEspeak(const SpeechParameters& p);

}  // namespace zorv::tts
