#include "jobengine/analysis/pattern_helpers.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "common/text/utf8_text.h"

namespace zorv {
namespace {

std::u32string CodePoints(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    std::size_t len = 0;
    out.push_back(DecodeUtf8At(text, i, len));
    i += len;
  }
  return out;
}

std::string Utf8(std::u32string_view text) {
  std::string out;
  for (char32_t c : text) AppendUtf8(out, c);
  return out;
}

// How far a short text is padded with blanks before it is laid on a pattern.
constexpr std::size_t kPatternPadding = 67;


// MatchPattern for a pattern of plain ASCII, read on bytes while the text's
// bytes are ASCII too (up to there bytes and characters are the same);
// nullopt when a byte of another character decides the outcome.
std::optional<bool> MatchAsciiPattern(std::string_view text, std::string_view pattern, std::string& captures) {
  std::string taken;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    char c = ' ';
    bool inText = true;
    if (i < text.size()) {
      if (static_cast<unsigned char>(text[i]) >= 0x80) return std::nullopt;
      c = text[i];
    } else {
      inText = i < text.size() + kPatternPadding;  // a short text is padded with blanks
    }
    if (pattern[i] == '?') {
      if (inText) taken.push_back(c);
    } else if (!inText || pattern[i] != c) {
      return false;
    }
  }
  // A longer text fits only when its bytes are fewer characters.
  if (text.size() > pattern.size())
    return IsAsciiText(text.substr(pattern.size())) ? std::optional<bool>(false) : std::nullopt;
  captures = std::move(taken);
  return true;
}

}  // namespace

bool MatchPattern(std::string_view textIn, std::string_view patternIn, std::string& captures) {
  captures.clear();
  if (IsAsciiText(patternIn))
    if (const std::optional<bool> matched = MatchAsciiPattern(textIn, patternIn, captures)) return *matched;
  const std::u32string pattern = CodePoints(patternIn);
  std::u32string text = CodePoints(textIn);
  if (text.size() > pattern.size()) return false;
  if (text.size() < pattern.size()) {
    text.append(kPatternPadding, U' ');
    if (text.size() > pattern.size()) text.resize(pattern.size());
  }
  std::u32string taken;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const bool inText = i < text.size();
    if (pattern[i] == U'?') {
      if (inText) taken.push_back(text[i]);
    } else if (!inText || pattern[i] != text[i]) {
      return false;
    }
  }
  captures = Utf8(taken);
  return true;
}

std::string FillPatternCaptures(std::string_view templateIn, std::string_view capturesIn) {
  const std::u32string templ = CodePoints(templateIn);
  const std::u32string captures = CodePoints(capturesIn);
  // A captured '?' is a character of the document like any other: it fills
  // its place and is not taken for a place of its own.
  std::u32string out;
  std::size_t next = 0;
  for (char32_t c : templ) {
    if (c != U'?') out.push_back(c);
    else if (next < captures.size()) out.push_back(captures[next++]);
  }
  return Utf8(out);
}

std::string RgbText(const Process& rt, long key) {
  long red, green, blue;
  if (key != 0) {
    red = key & 255;
    green = (key >> 8) & 255;
    blue = (key >> 16) & 255;
  } else {
    const Settings& s = rt.settings;
    red = s.value(S::commandred_Value);
    green = s.value(S::CommandGreen_Value);
    blue = s.value(S::CommandBlue_Value);
  }
  return std::to_string(red) + "," + std::to_string(green) + "," + std::to_string(blue);
}

std::string TextToHexDigits(std::string_view text) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (char ch : text) {
    const unsigned char c = static_cast<unsigned char>(ch);
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

std::string ReverseRtlText(std::string_view textIn) {
  std::u32string text = CodePoints(textIn);
  if (text.empty()) return std::string(textIn);
  for (char32_t c : text)
    if (c != U'\r' && c != U'\n' && c < 0x80) return std::string(textIn);
  std::reverse(text.begin(), text.end());
  return Utf8(text);
}

}  // namespace zorv
