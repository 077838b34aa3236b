/*
 * Scans the voices in list order for a name containing the text, so the first match wins.
 */
#include "platform/tts/voice_choice.h"

#include "common/text/text_helpers.h"

namespace zorv::tts {

int FindVoice(const std::vector<Voice>& voices, std::string_view text) {
  if (text.empty()) return -1;
  for (std::size_t i = 0; i < voices.size(); ++i) {
    if (ContainsIgnoreCase(voices[i].Name, text)) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace zorv::tts
