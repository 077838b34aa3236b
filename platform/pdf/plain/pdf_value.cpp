#include "platform/pdf/plain/pdf_value.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>

#include "platform/pdf/plain/pdf_words.h"

namespace zorv::pdf::plain {
namespace {

// Deeper nesting than any page's resources reach is left to qpdf.
constexpr int kMostDepth = 64;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHex(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
int HexValue(char c) { return IsDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10; }
// What names and words are made of here: printable ASCII.
bool Printable(char c) { return c > ' ' && c < 127; }

std::optional<long long> IntegerOf(std::string_view word) {
  if (!word.empty() && word[0] == '+') word.remove_prefix(1);
  const std::size_t digits = word.size() - (!word.empty() && word[0] == '-' ? 1 : 0);
  if (digits == 0 || digits > 18) return std::nullopt;
  long long v = 0;
  auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), v);
  if (ec != std::errc() || end != word.data() + word.size()) return std::nullopt;
  return v;
}

bool IsReal(std::string_view word) {
  if (!word.empty() && (word[0] == '-' || word[0] == '+')) word.remove_prefix(1);
  const std::size_t dot = word.find('.');
  if (dot == std::string_view::npos || word.size() < 2 || word.size() > 32 ||
      word.find('.', dot + 1) != std::string_view::npos)
    return false;
  return std::all_of(word.begin(), word.end(), [](char c) { return c == '.' || IsDigit(c); });
}

// Common's AppendUtf8 is not at hand: the PDF library, which builds this
// file too, links nothing of common.
void AppendUtf8(std::string& out, std::uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The bytes a string value stands for.
std::optional<std::string> StringBytes(std::string_view text) {
  std::string bytes;
  if (text.size() >= 2 && text.front() == '<') {
    int half = -1;
    for (char c : text.substr(1, text.size() - 2)) {
      if (IsPdfBlank(c)) continue;
      if (!IsHex(c)) return std::nullopt;
      if (half < 0) {
        half = HexValue(c);
      } else {
        bytes += static_cast<char>(half * 16 + HexValue(c));
        half = -1;
      }
    }
    if (half >= 0) bytes += static_cast<char>(half * 16);
    return bytes;
  }
  if (text.size() < 2 || text.front() != '(') return std::nullopt;
  text = text.substr(1, text.size() - 2);
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r') {
      // A line end in a string reads as one line feed.
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
      bytes += '\n';
      continue;
    }
    if (c != '\\') {
      bytes += c;
      continue;
    }
    if (++i >= text.size()) return std::nullopt;
    c = text[i];
    switch (c) {
      case 'n': bytes += '\n'; break;
      case 'r': bytes += '\r'; break;
      case 't': bytes += '\t'; break;
      case 'b': bytes += '\b'; break;
      case 'f': bytes += '\f'; break;
      case '\r':
        if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        break;
      case '\n': break;
      default:
        if (c >= '0' && c <= '7') {
          int v = 0;
          for (int n = 0; n < 3 && i < text.size() && text[i] >= '0' && text[i] <= '7'; ++n, ++i) v = v * 8 + (text[i] - '0');
          --i;
          bytes += static_cast<char>(v & 0xFF);
        } else {
          bytes += c;  // \( \) \\ and an unknown escape alike: the character itself
        }
    }
  }
  return bytes;
}

// PDFDocEncoding where it is not ASCII: 0x18-0x1F and 0x80-0xA0 (0 for
// the codes it leaves undefined); from 0xA1 on it is Latin-1 but for 0xAD.
constexpr std::uint16_t kDocEncodingLow[] = {0x02D8, 0x02C7, 0x02C6, 0x02D9, 0x02DD, 0x02DB, 0x02DA, 0x02DC};
constexpr std::uint16_t kDocEncodingHigh[] = {
    0x2022, 0x2020, 0x2021, 0x2026, 0x2014, 0x2013, 0x0192, 0x2044, 0x2039, 0x203A, 0x2212,
    0x2030, 0x201E, 0x201C, 0x201D, 0x2018, 0x2019, 0x201A, 0x2122, 0xFB01, 0xFB02, 0x0141,
    0x0152, 0x0160, 0x0178, 0x017D, 0x0131, 0x0142, 0x0153, 0x0161, 0x017E, 0,      0x20AC};

// The character a byte of PDFDocEncoding stands for; 0 where it stands for
// none (or for a control character other than tab and line ends).
std::uint32_t DocEncodingChar(unsigned char b) {
  if (b == '\t' || b == '\n' || b == '\r' || (b >= 0x20 && b < 0x7F)) return b;
  if (b >= 0x18 && b <= 0x1F) return kDocEncodingLow[b - 0x18];
  if (b >= 0x80 && b <= 0xA0) return kDocEncodingHigh[b - 0x80];
  if (b >= 0xA1 && b != 0xAD) return b;
  return 0;
}

}  // namespace

std::optional<std::string> DecodedName(std::string_view name) {
  std::string out;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name[i] != '#') {
      out += name[i];
      continue;
    }
    if (i + 2 >= name.size() || !IsHex(name[i + 1]) || !IsHex(name[i + 2])) return std::nullopt;
    const char c = static_cast<char>(HexValue(name[i + 1]) * 16 + HexValue(name[i + 2]));
    if (c == '\0') return std::nullopt;
    out += c;
    i += 2;
  }
  return out;
}

const Value* Value::Find(std::string_view key) const {
  for (const auto& [k, v] : Entries)
    if (k == key) return &v;
  return nullptr;
}

void ValueReader::SkipBlanks() {
  while (at_ < text_.size() && IsPdfBlank(text_[at_])) ++at_;
}

// The next word: "<<", ">>", "[", "]", a name with its slash, a run of
// regular characters, or the opening of a string. False at the end, and for
// what is not taken here.
bool ValueReader::Word(std::string_view& word) {
  SkipBlanks();
  if (at_ >= text_.size()) return Fail(true);
  const std::size_t start = at_;
  const char c = text_[at_];
  if (c == '<' || c == '>') {
    if (at_ + 1 >= text_.size()) return Fail(true);
    if (text_[at_ + 1] == c) {
      at_ += 2;
    } else if (c == '<') {
      ++at_;  // a hex string
    } else {
      return Fail();
    }
  } else if (c == '[' || c == ']' || c == '(') {
    ++at_;
  } else if (c == '/') {
    ++at_;
    while (at_ < text_.size() && !IsPdfBlank(text_[at_]) && !IsPdfDelimiter(text_[at_])) {
      if (!Printable(text_[at_])) return Fail();
      ++at_;
    }
    if (at_ >= text_.size()) return Fail(true);
  } else if (IsPdfDelimiter(c)) {
    return Fail();  // a comment, a brace, a stray closing bracket
  } else {
    while (at_ < text_.size() && !IsPdfBlank(text_[at_]) && !IsPdfDelimiter(text_[at_])) {
      if (!Printable(text_[at_])) return Fail();
      ++at_;
    }
    // A word running to the end of the bytes may go on past them.
    if (at_ >= text_.size()) return Fail(true);
  }
  word = text_.substr(start, at_ - start);
  return true;
}

// A key is looked up as written. An escaped one is taken only where it
// must be escaped (a blank or delimiter in it): otherwise it could be any
// key, /Ty#70e for /Type. Two keys the same once unescaped are one key given twice.
bool ValueReader::PlainKey(const Value& dictionary, std::string_view key) {
  if (key.find('#') == std::string_view::npos) {
    for (const auto& [k, v] : dictionary.Entries)
      if (k == key || (k.find('#') != std::string_view::npos && DecodedName(k) == key)) return false;
    return true;
  }
  const std::optional<std::string> decoded = DecodedName(key);
  if (!decoded || std::all_of(decoded->begin() + 1, decoded->end(),
                              [](char c) { return Printable(c) && !IsPdfDelimiter(c) && c != '#'; }))
    return false;
  for (const auto& [k, v] : dictionary.Entries)
    if (DecodedName(k) == decoded) return false;
  return true;
}

bool ValueReader::Keyword(std::string_view expected) {
  std::string_view word;
  return Word(word) && word == expected;
}

std::optional<long long> ValueReader::Unsigned() {
  std::string_view word;
  if (!Word(word) || word.empty() || !std::all_of(word.begin(), word.end(), IsDigit)) return std::nullopt;
  return IntegerOf(word);
}

bool ValueReader::LiteralString() {
  int open = 1;
  for (; at_ < text_.size(); ++at_) {
    const char c = text_[at_];
    if (c == '\\') {
      ++at_;
    } else if (c == '(') {
      ++open;
    } else if (c == ')' && --open == 0) {
      ++at_;
      return true;
    }
  }
  return Fail(true);
}

bool ValueReader::HexString() {
  for (; at_ < text_.size(); ++at_) {
    const char c = text_[at_];
    if (c == '>') return ++at_, true;
    if (!IsHex(c) && !IsPdfBlank(c)) return Fail();
  }
  return Fail(true);
}

std::optional<Value> ValueReader::Read() {
  Value v;
  if (!ReadInto(v, 0)) return std::nullopt;
  return v;
}

bool ValueReader::ReadInto(Value& v, int depth) {
  std::string_view word;
  if (depth > kMostDepth) return Fail();
  const std::size_t start = (SkipBlanks(), at_);
  if (!Word(word)) return false;
  v.Text = word;
  if (word == "<<") {
    v.kind = Value::Kind::Dictionary;
    while (true) {
      std::string_view key;
      if (!Word(key)) return false;
      if (key == ">>") return true;
      // One given twice draws a warning from qpdf.
      if (key.size() < 2 || key[0] != '/' || !PlainKey(v, key)) return Fail();
      Value item;
      if (!ReadInto(item, depth + 1)) return false;
      v.Entries.push_back(Entry{key, std::move(item)});
    }
  }
  if (word == "[") {
    v.kind = Value::Kind::Array;
    while (true) {
      SkipBlanks();
      if (at_ >= text_.size()) return Fail(true);
      if (text_[at_] == ']') return ++at_, true;
      Value item;
      if (!ReadInto(item, depth + 1)) return false;
      v.Items.push_back(std::move(item));
    }
  }
  if (word == "(" || word == "<") {
    if (!(word == "(" ? LiteralString() : HexString())) return false;
    v.kind = Value::Kind::String;
    v.Text = text_.substr(start, at_ - start);
    return true;
  }
  if (word[0] == '/') {
    v.kind = Value::Kind::Name;
    return true;
  }
  if (word == "true" || word == "false") {
    v.kind = Value::Kind::Boolean;
    return true;
  }
  if (word == "null") return true;
  if (IsReal(word)) {
    v.kind = Value::Kind::Real;
    return true;
  }
  const std::optional<long long> number = IntegerOf(word);
  if (!number) return Fail();
  v.kind = Value::Kind::Integer;
  v.Integer = *number;
  // "<n> <g> R" is a reference; a lone integer is followed by anything else.
  const std::size_t after = at_;
  std::string_view second, third;
  if (word[0] != '+' && word[0] != '-' && Word(second) && std::all_of(second.begin(), second.end(), IsDigit) &&
      Word(third) && third == "R") {
    const std::optional<long long> generation = IntegerOf(second);
    // Only references qpdf takes without a word: to an object from 1 on.
    if (!generation || *number < 1 || *number > std::numeric_limits<int>::max() || *generation > 65535) return Fail();
    v.kind = Value::Kind::Reference;
    v.Reference = {static_cast<int>(*number), static_cast<int>(*generation)};
    v.Text = text_.substr(start, at_ - start);
    return true;
  }
  if (ranOut_) return false;  // the bytes ended before telling
  at_ = after;
  return true;
}

std::optional<std::string> TextStringUtf8(const Value& v) {
  if (!v.Is(Value::Kind::String)) return std::nullopt;
  const std::optional<std::string> bytes = StringBytes(v.Text);
  if (!bytes) return std::nullopt;
  const std::string& b = *bytes;
  if (b.size() >= 2 && static_cast<unsigned char>(b[0]) == 0xFE && static_cast<unsigned char>(b[1]) == 0xFF) {
    if (b.size() % 2 != 0) return std::nullopt;
    std::string out;
    for (std::size_t i = 2; i < b.size(); i += 2) {
      std::uint32_t c = static_cast<unsigned char>(b[i]) << 8 | static_cast<unsigned char>(b[i + 1]);
      if (c >= 0xD800 && c < 0xDC00) {
        if (i + 3 >= b.size()) return std::nullopt;
        const std::uint32_t low = static_cast<unsigned char>(b[i + 2]) << 8 | static_cast<unsigned char>(b[i + 3]);
        if (low < 0xDC00 || low >= 0xE000) return std::nullopt;
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        i += 2;
      } else if (c >= 0xDC00 && c < 0xE000) {
        return std::nullopt;
      }
      AppendUtf8(out, c);
    }
    return out;
  }
  std::string out;
  for (char c : b) {
    const std::uint32_t u = DocEncodingChar(static_cast<unsigned char>(c));
    if (u == 0) return std::nullopt;
    AppendUtf8(out, u);
  }
  return out;
}

std::optional<std::string> WrittenTextString(std::string_view utf8) {
  if (std::all_of(utf8.begin(), utf8.end(), [](char c) { return c >= ' ' && c < 127; })) {
    std::string out = "(";
    for (char c : utf8) {
      if (c == '(' || c == ')' || c == '\\') out += '\\';
      out += c;
    }
    return out + ")";
  }
  static const char kHex[] = "0123456789ABCDEF";
  std::string out = "<FEFF";
  const auto unit = [&](std::uint32_t u) {
    for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(u >> shift) & 0xF];
  };
  for (std::size_t i = 0; i < utf8.size();) {
    const unsigned char lead = static_cast<unsigned char>(utf8[i]);
    const int extra = lead < 0x80 ? 0 : (lead >> 5) == 0x6 ? 1 : (lead >> 4) == 0xE ? 2 : (lead >> 3) == 0x1E ? 3 : -1;
    if (extra < 0 || i + static_cast<std::size_t>(extra) >= utf8.size() + (extra == 0)) return std::nullopt;
    std::uint32_t c = extra == 0 ? lead : lead & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
      const unsigned char next = static_cast<unsigned char>(utf8[i + static_cast<std::size_t>(k)]);
      if ((next & 0xC0) != 0x80) return std::nullopt;
      c = c << 6 | (next & 0x3F);
    }
    // Overlong forms, surrogates and values past Unicode are not UTF-8.
    static const std::uint32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
    if (c < kLeast[extra] || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) return std::nullopt;
    if (c >= 0x10000) {
      unit(0xD800 + ((c - 0x10000) >> 10));
      unit(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      unit(c);
    }
    i += static_cast<std::size_t>(extra) + 1;
  }
  return out + ">";
}

}  // namespace zorv::pdf::plain
