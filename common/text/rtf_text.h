// Text put into a rich-text (RTF) document: a value stays text, whatever it
// holds. Braces and backslashes cannot open groups or control words, line
// ends become line breaks, and characters beyond ASCII are written as
// Unicode control words (an RTF file is read in a Windows code page).
#pragma once

#include <string>
#include <string_view>

namespace zorv {

std::string RtfText(std::string_view utf8);

}  // namespace zorv
