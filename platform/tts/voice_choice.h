// Voices are named by administrators with any part of a voice's name, in
// any case ("dutch" for "Dutch"); a name saved by another installation
// matches none and leaves the caller's fallback.
#pragma once

#include <string_view>
#include <vector>

#include "platform/tts/espeak_engine.h"

namespace zorv::tts {

// The index of the first voice whose name holds `text` in any case; -1
// when none does (an empty text holds nothing).
int FindVoice(const std::vector<Voice>& voices, std::string_view text);

}  // namespace zorv::tts
