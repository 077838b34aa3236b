// Placeholder expansion: %jobname%, %username%, dates, captured values.
#pragma once

#include <string>
#include <string_view>

#include "core/runtime.h"

namespace zorv {

// Expands every placeholder of `text` for `user`.
std::string ApplyVariables(Runtime& rt, std::string_view text, std::string_view user);

}  // namespace zorv
