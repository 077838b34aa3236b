// XML escaping and UTF-8/UTF-16 conversion.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace zorv {

// " < > & escaped; characters from U+0080 on as &#n;; other control
// characters (CR and LF included) become a blank; the apostrophe stays.
std::string EscapeXmlText(std::string_view text);
// As EscapeXmlText, but CR and LF stay.
std::string EscapeXmlTextKeepLines(std::string_view text);

std::string WideToUtf8(std::u16string_view wide);

struct Utf8Error : std::runtime_error {
  using std::runtime_error::runtime_error;
};
// With replacement 0 a malformed sequence throws Utf8Error with the system's
// message; otherwise the replacement character stands in for it.
std::u16string Utf8ToWide(std::string_view bytes, char16_t replacement);

}  // namespace zorv
