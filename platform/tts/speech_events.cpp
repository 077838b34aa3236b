/*
 * Turns espeak-ng's event positions into ranges that lie inside the text.
 */
#include "platform/tts/speech_events.h"

#include <algorithm>

namespace zorv::tts {

SpeechEvent FromEspeak(SpeechEvent::Kind what, int espeakPosition, int espeakLength, std::u32string_view text) {
  const int size = static_cast<int>(text.size());
  SpeechEvent e;
  e.What = what;
  e.Position = std::clamp(espeakPosition - 1, 0, size);
  // Limited to what remains after Position, so Position + Length never passes the end.
  e.Length = std::clamp(espeakLength, 0, size - e.Position);
  if (what != SpeechEvent::Kind::Sentence) return e;
  // For "Hi. Go" and espeak position 1, Position is 0; the first loop stops at the '.' at 2, the
  // second passes it, and Length becomes 3.
  std::size_t end = static_cast<std::size_t>(e.Position);
  while (end < text.size() && text[end] != U'.' && text[end] != U'!' && text[end] != U'?') ++end;
  while (end < text.size() && (text[end] == U'.' || text[end] == U'!' || text[end] == U'?' || text[end] == U'"' ||
                               text[end] == U'\'' || text[end] == U')')) {
    ++end;
  }
  e.Length = static_cast<int>(end) - e.Position;
  return e;
}

}  // namespace zorv::tts
