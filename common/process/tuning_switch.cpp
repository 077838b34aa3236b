/*
 * Asks the environment once, in a thread-safe static initialiser; later changes to the variable go
 * unseen.
 */
#include "common/process/tuning_switch.h"

#include <cstdlib>
#include <string_view>

namespace zorv {

bool TuningOn() {
  static const bool on = [] {
    const char* value = std::getenv(kTuningVariable);
    return !value || std::string_view(value) != "off";
  }();
  return on;
}

}  // namespace zorv
