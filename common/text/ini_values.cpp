/*
 * Writes and reads INI values so that blanks at the ends and control characters survive the trip.
 * ReadIniSection splits the text into keys and raw values without decoding them; a caller passes a
 * raw value through DecodeIniValue to undo what EncodeIniValue did. Decoding is lenient: quoted
 * text with an escape that the encoder does not know is kept whole instead of being refused.
 */
#include "common/text/ini_values.h"

#include <optional>

#include "common/text/text_helpers.h"

namespace zorv {
namespace {

// The empty check guards front() and back(). A backslash alone needs no quotes, because unquoted
// values are never unescaped: C:\new reads back as it is. Bytes are compared unsigned, so those of
// UTF-8 characters do not pass for control characters.
bool NeedsQuotes(std::string_view value) {
  if (value.empty()) return false;
  if (value.front() == '"' || value.front() == ' ' || value.front() == '\t' || value.back() == ' ' ||
      value.back() == '\t')
    return true;
  for (unsigned char c : value)
    if (c < 0x20 || c == 0x7F) return true;
  return false;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The inside of a quoted value; nullopt when an escape is not one of ours.
std::optional<std::string> Unescape(std::string_view inner) {
  std::string out;
  for (std::size_t i = 0; i < inner.size(); ++i) {
    char c = inner[i];
    if (c == '"') return std::nullopt;  // a bare quote inside: not our writing
    if (c != '\\') {
      out += c;
      continue;
    }
    // A backslash as the last character has nothing to escape, so the whole value is rejected.
    if (++i >= inner.size()) return std::nullopt;
    switch (inner[i]) {
      case '\\': out += '\\'; break;
      case '"': out += '"'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'x': {
        // Both digits are checked against the end before they are read. For \x1F, h is 1 and l is
        // 15, giving 1 * 16 + 15 = 31; the skip of 2 passes over the digits.
        int h = i + 1 < inner.size() ? HexValue(inner[i + 1]) : -1;
        int l = i + 2 < inner.size() ? HexValue(inner[i + 2]) : -1;
        if (h < 0 || l < 0) return std::nullopt;
        out += static_cast<char>(h * 16 + l);
        i += 2;
        break;
      }
      default:
        return std::nullopt;
    }
  }
  return out;
}

}  // namespace

// Inside quotes backslashes and quotes must be escaped too, or Unescape would misread them. Other
// control bytes become two hex digits: 0x1F gives \x1F.
std::string EncodeIniValue(std::string_view value) {
  if (!NeedsQuotes(value)) return std::string(value);
  std::string out = "\"";
  for (unsigned char c : value) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          static const char* kHex = "0123456789ABCDEF";
          out += "\\x";
          out += kHex[c >> 4];
          out += kHex[c & 15];
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

// Trimming comes first so that the quotes stand at the ends. The size test keeps a single quote
// character from counting as both.
std::string DecodeIniValue(std::string_view raw) {
  std::string value = Trim(raw);
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
    if (auto inner = Unescape(std::string_view(value).substr(1, value.size() - 2))) return *inner;
  // Not our quoting (a value migrated from elsewhere): taken as it stands.
  return value;
}

std::map<std::string, std::string> ReadIniSection(std::string_view text, std::string_view section) {
  if (StartsWith(text, "\xEF\xBB\xBF")) text.remove_prefix(3);
  std::map<std::string, std::string> values;
  bool inSection = false;
  while (!text.empty()) {
    const std::size_t nl = text.find('\n');
    std::string line = Trim(text.substr(0, nl));
    text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      // Each header switches the state anew, so a section that appears twice contributes both its
      // parts.
      inSection = EqualsIgnoreCase(Trim(line.substr(1, line.size() - 2)), section);
      continue;
    }
    const std::size_t eq = line.find('=');
    if (!inSection || eq == std::string::npos) continue;
    // emplace keeps the first value of a repeated key. Only the first '=' splits, so "A=b=c"
    // stores "b=c" under "a".
    values.emplace(ToLower(Trim(line.substr(0, eq))), line.substr(eq + 1));
  }
  return values;
}

}  // namespace zorv
