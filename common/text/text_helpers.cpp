#include "common/text/text_helpers.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cwctype>
#include <filesystem>
#include <optional>

#include "common/text/utf8_text.h"

namespace zorv {


namespace {

bool IsTrimChar(char c) { return static_cast<unsigned char>(c) <= ' '; }

}  // namespace

std::string_view TrimmedView(std::string_view text) {
  std::size_t b = 0, e = text.size();
  while (e > 0 && IsTrimChar(text[e - 1])) --e;
  while (b < e && IsTrimChar(text[b])) ++b;
  return text.substr(b, e - b);
}

namespace {

// Surrounding blanks, an optional sign and 1 to 18 digits (so that the value
// always fits); anything else is no number.
std::optional<long long> WholeNumber(std::string_view text) {
  // Bare digits, as the text records give every number, need no trimming
  // and no sign: a 500-page job reads some 400,000 of them.
  if (!text.empty() && text.size() <= 18) {
    long long n = 0;
    std::size_t i = 0;
    for (; i < text.size(); ++i) {
      const unsigned digit = static_cast<unsigned char>(text[i]) - unsigned{'0'};
      if (digit > 9) break;
      n = n * 10 + digit;
    }
    if (i == text.size()) return n;
  }
  const std::string_view t = TrimmedView(text);
  if (t.empty()) return std::nullopt;
  const bool negative = t[0] == '-';
  std::size_t i = (negative || t[0] == '+') ? 1 : 0;
  if (i == t.size() || t.size() - i > 18) return std::nullopt;
  long long n = 0;
  for (; i < t.size(); ++i) {
    if (t[i] < '0' || t[i] > '9') return std::nullopt;
    n = n * 10 + (t[i] - '0');
  }
  return negative ? -n : n;
}

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// Byte offset and length of the first case-insensitive match at or after `from`.
std::size_t FindFolded(std::string_view text, std::string_view search, std::size_t from, std::size_t& matchLength) {
  if (search.empty()) return std::string_view::npos;
  // Plain ASCII on both sides: every byte is a character and folds alone
  // (a non-ASCII character may fold to ASCII, so both sides must be ASCII).
  if (from < text.size() && IsAsciiText(search) && IsAsciiText(text.substr(from))) {
    for (std::size_t pos = from; pos + search.size() <= text.size(); ++pos) {
      std::size_t s = 0;
      while (s < search.size() && AsciiLower(text[pos + s]) == AsciiLower(search[s])) ++s;
      if (s == search.size()) {
        matchLength = s;
        return pos;
      }
    }
    return std::string_view::npos;
  }
  std::size_t pos = from;
  while (pos < text.size()) {
    std::size_t t = pos, s = 0;
    while (s < search.size() && t < text.size()) {
      std::size_t tl = 0, sl = 0;
      char32_t tc = DecodeUtf8At(text, t, tl);
      char32_t sc = DecodeUtf8At(search, s, sl);
      if (FoldCase(tc) != FoldCase(sc)) break;
      t += tl;
      s += sl;
    }
    if (s == search.size()) {
      matchLength = t - pos;
      return pos;
    }
    std::size_t len = 0;
    DecodeUtf8At(text, pos, len);
    pos += len;
  }
  return std::string_view::npos;
}

std::size_t ReplaceImpl(std::string& text, std::string_view search, std::string_view replacement, bool ignoreCase) {
  if (search.empty()) return 0;
  std::string out;
  std::size_t count = 0, pos = 0;
  while (pos <= text.size()) {
    std::size_t len = search.size();
    std::size_t hit = ignoreCase ? FindFolded(text, search, pos, len) : text.find(search, pos);
    if (hit == std::string::npos) break;
    out.append(text, pos, hit - pos);
    out.append(replacement);
    pos = hit + len;
    ++count;
  }
  if (count) {
    out.append(text, pos, std::string::npos);
    text.swap(out);
  }
  return count;
}

}  // namespace

std::string SplitFirst(std::string& text, std::string_view separator) {
  std::size_t pos = separator.empty() ? std::string::npos : text.find(separator);
  if (pos == std::string::npos) {
    std::string all;
    all.swap(text);
    return all;
  }
  std::string head = text.substr(0, pos);
  text.erase(0, pos + separator.size());
  return head;
}

std::string SplitFirstIgnoreCase(std::string& text, std::string_view separator) {
  std::size_t len = 0;
  std::size_t pos = FindFolded(text, separator, 0, len);
  if (pos == std::string::npos) {
    std::string all;
    all.swap(text);
    return all;
  }
  std::string head = text.substr(0, pos);
  text.erase(0, pos + len);
  return head;
}

bool ReplaceAllIgnoreCase(std::string& text, std::string_view search, std::string_view replacement) {
  return ReplaceImpl(text, search, replacement, true) > 0;
}

std::string ReplacedIgnoreCase(std::string text, std::string_view search, std::string_view replacement) {
  ReplaceAllIgnoreCase(text, search, replacement);
  return text;
}

void ReplaceTextNoCase(std::string& text, std::string_view search, std::string_view replacement) {
  ReplaceImpl(text, search, replacement, true);
}

void ReplaceAllExact(std::string& text, std::string_view search, std::string_view replacement) {
  ReplaceImpl(text, search, replacement, false);
}

std::string DecodeSpaces(std::string_view text) {
  std::string s(text);
  ReplaceAllExact(s, "%20", " ");
  return s;
}

std::string StripSpaces(std::string_view text) {
  std::string s(text);
  ReplaceAllExact(s, "%20", "");
  ReplaceAllExact(s, " ", "");
  return s;
}

bool FileExistsDecoded(std::string_view fileName) {
  std::error_code ec;
  return std::filesystem::exists(DecodeSpaces(fileName), ec);
}

std::string DefaultIfBlank(std::string_view text, std::string_view fallback) {
  return Trim(text).empty() ? std::string(fallback) : std::string(text);
}

bool IsBlank(std::string_view text) {
  for (char c : text)
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
  return true;
}

std::string MailDomain(std::string_view address) {
  std::size_t at = address.find('@');
  if (at == std::string_view::npos) return {};
  std::string_view rest = address.substr(at + 1);
  std::size_t gt = rest.find('>');
  return std::string(rest.substr(0, gt));
}

std::string TrimWhitespaceEnds(std::string_view text) {
  auto white = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (text.size() > 1 && white(text.front())) text.remove_prefix(1);
  while (text.size() > 1 && white(text.back())) text.remove_suffix(1);
  return std::string(text);
}

std::string CrLfToSpace(std::string_view text) {
  std::string s(text);
  ReplaceAllExact(s, "\r\n", " ");
  return s;
}

std::string QuoteSql(std::string_view text) {
  std::string s(text);
  ReplaceAllExact(s, "'", "''");
  return s;
}

std::string KeepAlphanumeric(std::string_view text) {
  std::string out;
  for (char c : text)
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) out += c;
  return out;
}

std::string KeepDigits(std::string_view text) {
  std::string out;
  for (char c : text)
    if (c >= '0' && c <= '9') out += c;
  return out;
}

std::string StripDoubleQuotes(std::string_view text) {
  std::string out;
  for (char c : text)
    if (c != '"') out += c;
  return out;
}

std::string StripFfBytes(std::string_view text) {
  std::string s(text);
  ReplaceAllExact(s, "\xC3\xBF", "");
  ReplaceAllExact(s, "\xFF", "");
  return s;
}

std::string TrimLeft(std::string_view text) {
  std::size_t b = 0;
  while (b < text.size() && IsTrimChar(text[b])) ++b;
  return std::string(text.substr(b));
}

std::string TrimRight(std::string_view text) {
  std::size_t e = text.size();
  while (e > 0 && IsTrimChar(text[e - 1])) --e;
  return std::string(text.substr(0, e));
}

std::string Trim(std::string_view text) { return std::string(TrimmedView(text)); }

std::string ToLower(std::string_view text) {
  // The ASCII start is folded byte by byte; only the rest needs decoding.
  std::size_t ascii = 0;
  while (ascii < text.size() && static_cast<unsigned char>(text[ascii]) < 0x80) ++ascii;
  std::string out(text.substr(0, ascii));
  for (char& c : out) c = AsciiLower(c);
  if (ascii == text.size()) return out;
  out.reserve(text.size());
  for (std::size_t i = ascii; i < text.size();) {
    std::size_t len = 0;
    char32_t c = DecodeUtf8At(text, i, len);
    AppendUtf8(out, FoldCase(c));
    i += len;
  }
  return out;
}

std::string ToUpper(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    std::size_t len = 0;
    char32_t c = DecodeUtf8At(text, i, len);
    AppendUtf8(out, UpperCase(c));
    i += len;
  }
  return out;
}

namespace {

constexpr std::uint64_t kEveryByte = 0x0101010101010101ull;
constexpr std::uint64_t kHighBits = kEveryByte * 0x80;

std::uint64_t WordAt(const char* at) {
  std::uint64_t w;
  std::memcpy(&w, at, sizeof w);
  return w;
}

// Eight ASCII bytes with their capitals made small, all at once: a byte of
// 'A' to 'Z' gets 0x20 added. No byte carries into the next while all are
// below 0x80.
std::uint64_t LowerAsciiWord(std::uint64_t w) {
  const std::uint64_t fromA = w + kEveryByte * (0x80 - 'A');
  const std::uint64_t pastZ = w + kEveryByte * (0x80 - 'Z' - 1);
  return w | ((fromA & ~pastZ & kHighBits) >> 2);
}

// A hash of `folded`, eight bytes at a time; `lowerAscii`: ASCII text still
// to be folded as it is read.
std::size_t HashWords(std::string_view folded, bool lowerAscii) {
  constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
  std::uint64_t h = 14695981039346656037ull;
  const auto add = [&h](std::uint64_t w) {
    h = (h ^ w) * kMultiplier;
    h ^= h >> 32;
  };
  const auto fold = [lowerAscii](std::uint64_t w) { return lowerAscii ? LowerAsciiWord(w) : w; };
  std::size_t i = 0;
  for (; i + 8 <= folded.size(); i += 8) add(fold(WordAt(folded.data() + i)));
  if (i < folded.size()) {
    std::uint64_t w = 0;
    std::memcpy(&w, folded.data() + i, folded.size() - i);
    add(fold(w));
  }
  add(folded.size());
  return static_cast<std::size_t>(h);
}

}  // namespace

// ASCII folds byte by byte; from the first byte beyond ASCII on, the rests
// are folded whole (that byte starts a character in both).
int CompareIgnoreCase(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  std::size_t i = 0;
  // Eight bytes at a time while both sides are ASCII and fold alike.
  for (; i + 8 <= n; i += 8) {
    const std::uint64_t x = WordAt(a.data() + i), y = WordAt(b.data() + i);
    if (((x | y) & kHighBits) != 0 || LowerAsciiWord(x) != LowerAsciiWord(y)) break;
  }
  for (; i < n; ++i) {
    if (static_cast<unsigned char>(a[i]) >= 0x80 || static_cast<unsigned char>(b[i]) >= 0x80)
      return ToLower(a.substr(i)).compare(ToLower(b.substr(i)));
    const auto x = static_cast<unsigned char>(AsciiLower(a[i]));
    const auto y = static_cast<unsigned char>(AsciiLower(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

// A hash of ToLower(text); ASCII text is folded as it is read.
std::size_t HashIgnoreCase(std::string_view text) {
  if (IsAsciiText(text)) return HashWords(text, true);
  return HashWords(ToLower(text), false);
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  // Texts of plain ASCII compare without folding copies.
  if (IsAsciiText(a) && IsAsciiText(b)) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    return true;
  }
  return ToLower(a) == ToLower(b);
}

std::size_t FindIgnoreCase(std::string_view text, std::string_view search, std::size_t from) {
  std::size_t len = 0;
  return FindFolded(text, search, from, len);
}

bool ContainsIgnoreCase(std::string_view text, std::string_view search) {
  return FindIgnoreCase(text, search) != std::string_view::npos;
}

bool StartsWithIgnoreCase(std::string_view text, std::string_view prefix) {
  std::size_t len = 0;
  return !prefix.empty() && FindFolded(text, prefix, 0, len) == 0;
}

bool EndsWithIgnoreCase(std::string_view text, std::string_view suffix) {
  if (suffix.size() > text.size()) return false;
  return EqualsIgnoreCase(text.substr(text.size() - suffix.size()), suffix);
}

bool IsInteger(std::string_view text) { return WholeNumber(text).has_value(); }

long long ToIntDef(std::string_view text, long long fallback) { return WholeNumber(text).value_or(fallback); }

std::string PadLeft(std::string_view text, std::size_t width, char pad) {
  std::size_t n = CharCount(text);
  std::string out;
  if (n < width) out.assign(width - n, pad);
  out.append(text);
  return out;
}

std::size_t CharCount(std::string_view utf8) {
  if (IsAsciiText(utf8)) return utf8.size();
  std::size_t n = 0;
  for (std::size_t i = 0; i < utf8.size(); ++n) {
    std::size_t len = 0;
    DecodeUtf8At(utf8, i, len);
    i += len;
  }
  return n;
}

std::string FirstChars(std::string_view utf8, std::size_t count) {
  std::size_t i = 0;
  for (std::size_t n = 0; n < count && i < utf8.size(); ++n) {
    std::size_t len = 0;
    DecodeUtf8At(utf8, i, len);
    i += len;
  }
  return std::string(utf8.substr(0, i));
}

}  // namespace zorv
