// What speaking reports while it goes: its start and end, and the word and
// the sentence being spoken. Position and length count characters (code
// points) of the spoken text, the first character at 0.
#pragma once

#include <functional>
#include <string_view>

namespace zorv::tts {

struct SpeechEvent {
  enum class Kind { Start, End, Word, Sentence };
  Kind What = Kind::Start;
  int Position = 0;
  int Length = 0;  // Start and End: the whole text
};

using SpeechEventHandler = std::function<void(const SpeechEvent&)>;

// espeak-ng counts the characters of its positions from 1 and gives no
// length for a sentence: the event as this component reports it. A sentence
// runs to its closing '.', '!' or '?' (with what directly follows it) or to
// the end of the text.
SpeechEvent FromEspeak(SpeechEvent::Kind what, int espeakPosition, int espeakLength, std::u32string_view text);

}  // namespace zorv::tts
