// The speech the voice program puts into calls: the installed voices, and
// a message spoken into a WAV file in the calls' format.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/tts/espeak_engine.h"

namespace zorv::voice {

struct SpokenMessage {
  std::string Text;
  int Voice = -1;  // index into Voices(); -1 the engine's default
  int Volume = 100;  // 0 .. 100
  int Rate = 0;      // -10 .. 10
  int Pitch = 0;     // -10 .. 10
};

class MessageSpeech {
 public:
  virtual ~MessageSpeech() = default;
  virtual std::vector<tts::Voice> Voices() = 0;
  // The name of the audio format messages are written in.
  virtual std::string FormatName() = 0;
  // Writes the spoken message as a WAV file; throws with the reason.
  virtual void SpeakToWav(const SpokenMessage& message, const std::string& path) = 0;
};

// espeak-ng, writing 8 kHz 16-bit mono.
std::unique_ptr<MessageSpeech> CreateEspeakMessageSpeech();

}  // namespace zorv::voice
