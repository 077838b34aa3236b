#include "common/text/xml_text.h"

#include "common/text/utf8_text.h"

namespace zorv {
namespace {

std::string Escape(std::string_view text, bool keepLines) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    std::size_t len = 0;
    char32_t c = DecodeUtf8At(text, i, len);
    i += len;
    switch (c) {
      case '"': out += "&quot;"; continue;
      case '<': out += "&lt;"; continue;
      case '>': out += "&gt;"; continue;
      case '&': out += "&amp;"; continue;
      default: break;
    }
    if (c >= 0x80) {
      out += "&#" + std::to_string(static_cast<unsigned long>(c)) + ";";
    } else if (c < 32) {
      out += (keepLines && (c == '\r' || c == '\n')) ? static_cast<char>(c) : ' ';
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace

std::string EscapeXmlText(std::string_view text) { return Escape(text, false); }
std::string EscapeXmlTextKeepLines(std::string_view text) { return Escape(text, true); }

std::string WideToUtf8(std::u16string_view wide) {
  std::string out;
  for (char16_t ch : wide) {
    unsigned v = ch;
    if (v < 0x80) {
      out += static_cast<char>(v);
    } else if (v < 0x800) {
      out += static_cast<char>(0xC0 | (v >> 6));
      out += static_cast<char>(0x80 | (v & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (v >> 12));
      out += static_cast<char>(0x80 | ((v >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (v & 0x3F));
    }
  }
  return out;
}

std::u16string Utf8ToWide(std::string_view bytes, char16_t replacement) {
  static const char* kTooLarge =
      "Utf-8 string contained unicode character larger than $FFFF. This is not supported.";
  static const char* kInvalid = "Invalid byte sequence encountered in utf-8 string";
  static const char* kTruncated = "Utf-8 string terminated unexpectedly in the middle of a multibyte sequence";
  std::u16string out;
  auto fail = [&](const char* message) {
    if (replacement == 0) throw Utf8Error(message);
    out += replacement;
  };
  int pending = 0, length = 0;
  unsigned long value = 0;
  // The smallest value each length may carry: a longer form is overlong.
  static constexpr unsigned long kLeast[] = {0, 0, 0x80, 0x800, 0x10000, 0x200000, 0x4000000};
  for (char ch : bytes) {
    unsigned char b = static_cast<unsigned char>(ch);
    bool continuation = b >= 0x80 && b <= 0xBF;
    if (pending > 0) {
      if (!continuation) {
        // Dropped; the sequence goes on with the next byte.
        fail(kInvalid);
        continue;
      }
      value = (value << 6) | (b & 0x3F);
      if (--pending == 0) {
        if (value > 0xFFFF) fail(kTooLarge);
        else if (value < kLeast[length] || (value >= 0xD800 && value < 0xE000)) fail(kInvalid);
        else out += static_cast<char16_t>(value);
      }
      continue;
    }
    if (b < 0x80) {
      out += static_cast<char16_t>(b);
    } else if (continuation || b == 0xFF) {
      fail(kInvalid);
    } else if (b <= 0xDF) {
      pending = 1; value = b & 0x1F;
    } else if (b <= 0xEF) {
      pending = 2; value = b & 0x0F;
    } else if (b <= 0xF7) {
      pending = 3; value = b & 0x07;
    } else if (b <= 0xFB) {
      pending = 4; value = b & 0x03;
    } else {
      pending = 5; value = b & 0x01;
    }
    length = pending + 1;
  }
  if (pending > 0) fail(kTruncated);
  return out;
}

}  // namespace zorv
