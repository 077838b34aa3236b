// Text handed to a PostScript interpreter as data.
#pragma once

#include <string>
#include <string_view>

namespace zorv {

// `text` as a PostScript string literal, parentheses included: whatever it
// holds (a path from outside, say) stays one string with exactly its bytes.
std::string PostScriptString(std::string_view text);

}  // namespace zorv
