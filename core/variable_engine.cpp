#include "core/variable_engine.h"

namespace zorv {

// Placeholders are left as written until the variable engine is built.
std::string ApplyVariables(Runtime&, std::string_view text, std::string_view) { return std::string(text); }

}  // namespace zorv
