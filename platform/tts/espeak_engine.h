// espeak-ng inside this process: its voices, and text rendered into samples.
// espeak-ng keeps one engine per process whose output mode cannot be
// switched and switched back reliably (measured with 1.51: audio of an
// earlier text leaks into the next, or a new start hangs), so this process
// only ever renders synchronously into memory; speaking aloud runs in a
// helper process of its own (aloud_speaker.h). One render at a time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/tts/speech_events.h"
#include "platform/tts/speech_parameters.h"

namespace zorv::tts {

struct Voice {
  std::string Name;        // "Dutch"
  std::string Identifier;  // its file below espeak-ng-data/voices: "gmw/nl"
  std::string Language;    // its first language: "nl"
};

// The voices of espeak_ListVoices, in its order, without voices that need
// MBROLA (not part of the system). Throws TtsError when espeak-ng cannot start.
const std::vector<Voice>& InstalledVoices();

struct RenderedSpeech {
  std::vector<std::int16_t> Samples;  // mono
  int SampleRate = 0;
  std::vector<SpeechEvent> Events;    // Start, words and sentences, End
};

// Renders `text` (UTF-8) with the voice of that identifier (empty: English,
// espeak-ng's own default). Throws TtsError with espeak-ng's reason.
RenderedSpeech RenderSpeech(const std::string& text, const std::string& voiceIdentifier,
                            const EspeakParameters& parameters);

// Selects the voice and sets the parameters on an engine this process has
// started itself (the aloud helper starts one for playback); throws as
// RenderSpeech.
void ApplyVoice(const std::string& voiceIdentifier, const EspeakParameters& parameters);
// espeak-ng's words for a status code.
std::string EspeakMessage(int status);
// The text as code points, for event positions.
std::u32string CodePoints(const std::string& utf8);

}  // namespace zorv::tts
