// The small text helpers of document analysis: the "?" pattern match and
// fill of translation rules and variable patterns, the colour text and the
// right-to-left reversal. Characters are code points.
#pragma once

#include <string>
#include <string_view>

#include "core/runtime.h"

namespace zorv {

// True when `text` fits `pattern`, in which '?' stands for any one character
// and every other character must be equal (letter case counts). A text longer
// than the pattern never fits; a shorter one is padded with blanks (67 at
// most), so the '?' positions past its end capture blanks. `captures` gets
// the characters the '?' positions took, in order.
bool MatchPattern(std::string_view text, std::string_view pattern, std::string& captures);

// Each '?' of `templateText`, from the left, takes the next captured
// character; '?' left over are removed, surplus captures dropped.
std::string FillPatternCaptures(std::string_view templateText, std::string_view captures);

// "red,green,blue" of a colour key; key 0 is the command colour.
std::string RgbText(const Process& rt, long key);

// Each byte as two upper-case hexadecimal digits.
std::string TextToHexDigits(std::string_view text);

// A word of a right-to-left script (every character CR, LF or from U+0080
// on) reversed; any other text unchanged.
std::string ReverseRtlText(std::string_view text);

}  // namespace zorv
