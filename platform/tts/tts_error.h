// What every failure of the speech component throws: a text for the
// caller's log line or message box.
#pragma once

#include <stdexcept>

namespace zorv::tts {

struct TtsError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace zorv::tts
