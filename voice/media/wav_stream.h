// Text spoken by the speech component as a call's audio source: 16-bit
// 8000 Hz mono, positioned at its start.
#pragma once

#include <string>

#include "platform/tts/speech_parameters.h"
#include "voice/media/pcm_memory_source.h"

namespace zorv::voice {

// The speech of `text` as 16-bit 8000 Hz mono bytes, with the installed
// voice of that index (-1: the default voice). Throws WavError with the
// speech component's reason when the text cannot be spoken.
std::string SpeakTextToStream(const std::string& text, int voiceIndex, const tts::SpeechParameters& parameters = {});

class WavStream : public PcmMemorySource {
 public:
  // Speaks at once; throws as SpeakTextToStream.
  WavStream(const std::string& text, int voiceIndex, const tts::SpeechParameters& parameters = {});
};

}  // namespace zorv::voice
