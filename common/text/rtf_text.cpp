#include "common/text/rtf_text.h"

#include <cstdint>

#include "common/text/utf8_text.h"

namespace zorv {

std::string RtfText(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    std::size_t length = 0;
    const char32_t c = DecodeUtf8At(utf8, i, length);
    i += length;
    if (c == '\\' || c == '{' || c == '}') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\r') {
      if (i < utf8.size() && utf8[i] == '\n') ++i;
      out += "\\line ";
    } else if (c == '\n') {
      out += "\\line ";
    } else if (c == '\t') {
      out += "\\tab ";
    } else if (c < 0x20) {
      continue;  // other control characters mean nothing in a label
    } else if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c <= 0xFFFF) {
      // \u takes a signed 16-bit number; "?" stands in for readers without Unicode.
      out += "\\u" + std::to_string(static_cast<int>(static_cast<int16_t>(c))) + "?";
    } else {
      const char32_t v = c - 0x10000;
      for (char32_t half : {0xD800 + (v >> 10), 0xDC00 + (v & 0x3FF)})
        out += "\\u" + std::to_string(static_cast<int>(static_cast<int16_t>(half))) + "?";
    }
  }
  return out;
}

}  // namespace zorv
