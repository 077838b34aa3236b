#include "platform/pcl/pcl_stream_parser.h"

#include <algorithm>

namespace zorv::pcl {
namespace {

constexpr char kEsc = 0x1B;
constexpr std::string_view kUniversalExit = "\x1b%-12345X";
// Values beyond this carry no meaning in PCL; clamping keeps them finite.
constexpr double kValueLimit = 1e9;

bool IsParamChar(unsigned char c) { return c >= 0x21 && c <= 0x2F; }
bool IsGroupChar(unsigned char c) { return c >= 0x60 && c <= 0x7E; }
bool IsFinalChar(unsigned char c) { return c >= 0x40 && c <= 0x5E; }
bool IsValueChar(unsigned char c) { return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'; }

// Commands followed by a block of binary data whose length is the value.
bool CarriesData(char param, char group, char command) {
  if (command == 'W') return true;
  if (param == '*' && group == 'b' && command == 'V') return true;  // raster plane
  if (param == '&' && group == 'p' && command == 'X') return true;  // transparent print data
  return false;
}

}  // namespace

bool IsUniversalExit(const Token& t) {
  return t.kind == TokenKind::Parameter && t.paramChar == '%' && t.groupChar == 0 && t.command == 'X' &&
         t.value == -12345;
}

Token StreamParser::Next() {
  // Broken sequences produce no token; the loop goes on with what follows
  // (never by recursion, so a long run of broken sequences cannot exhaust the stack).
  while (pos_ < input_.size()) {
    Token t = NextOnce();
    if (t.kind != TokenKind::End) return t;
  }
  inSequence_ = false;
  return Token{};
}

Token StreamParser::NextOnce() {
  if (inSequence_) {
    Token t = ParseParameter(seqStart_);
    if (t.kind != TokenKind::End) return t;
    // A broken combined sequence ends; whatever follows is read afresh.
  }
  Token t;
  if (pos_ >= input_.size()) return t;
  t.start = pos_;
  if (displayFunctions_) {
    std::size_t end = pos_;
    while (end < input_.size()) {
      std::size_t esc = input_.find(kEsc, end);
      if (esc == std::string_view::npos) { end = input_.size(); break; }
      if (esc + 1 < input_.size() && input_[esc + 1] == 'Z') {
        if (esc == pos_) {
          pos_ += 2;
          t.kind = TokenKind::TwoCharEscape;
          t.command = 'Z';
          return t;
        }
        end = esc;
        break;
      }
      end = esc + 1;
    }
    t.kind = TokenKind::Text;
    t.text = input_.substr(pos_, end - pos_);
    pos_ = end;
    return t;
  }
  if (input_[pos_] != kEsc) {
    std::size_t esc = input_.find(kEsc, pos_);
    if (esc == std::string_view::npos) esc = input_.size();
    t.kind = TokenKind::Text;
    t.text = input_.substr(pos_, esc - pos_);
    pos_ = esc;
    return t;
  }
  return ParseEscape();
}

Token StreamParser::ParseEscape() {
  std::size_t start = pos_;
  ++pos_;  // ESC
  while (pos_ < input_.size()) {
    unsigned char c = static_cast<unsigned char>(input_[pos_]);
    if (IsParamChar(c)) {
      seqStart_ = start;
      seqParam_ = static_cast<char>(c);
      seqGroup_ = 0;
      ++pos_;
      if (pos_ < input_.size() && IsGroupChar(static_cast<unsigned char>(input_[pos_]))) {
        seqGroup_ = input_[pos_];
        ++pos_;
      }
      inSequence_ = true;
      return ParseParameter(start);
    }
    if (c >= 0x30 && c <= 0x7E) {
      ++pos_;
      Token t;
      t.kind = TokenKind::TwoCharEscape;
      t.start = start;
      t.command = static_cast<char>(c);
      return t;
    }
    if (c == kEsc) {
      // A lone ESC is dropped; the next one starts the sequence.
      start = pos_;
      ++pos_;
      continue;
    }
    // ESC followed by a control or 8-bit byte: the ESC is dropped.
    break;
  }
  return Token{};
}

Token StreamParser::ParseParameter(std::size_t tokenStart) {
  Token t;
  std::size_t p = pos_;
  bool negative = false;
  bool sign = false;
  bool digits = false;
  bool fraction = false;
  double value = 0;
  double scale = 0.1;
  while (p < input_.size() && IsValueChar(static_cast<unsigned char>(input_[p]))) {
    char c = input_[p];
    if (c == '+' || c == '-') {
      if (sign || digits || fraction) break;
      sign = true;
      negative = c == '-';
    } else if (c == '.') {
      if (fraction) break;
      fraction = true;
    } else {
      digits = true;
      if (!fraction) {
        value = std::min(value * 10 + (c - '0'), kValueLimit);
      } else if (scale > 1e-6) {
        value += (c - '0') * scale;
        scale /= 10;
      }
    }
    ++p;
  }
  if (p >= input_.size()) {
    inSequence_ = false;
    pos_ = p;
    return t;  // truncated sequence: nothing to act on
  }
  unsigned char term = static_cast<unsigned char>(input_[p]);
  bool last = IsFinalChar(term);
  if (!last && !IsGroupChar(term)) {
    // Not a terminator: the sequence ends here and this byte is read again.
    inSequence_ = false;
    pos_ = p;
    return t;
  }
  ++p;
  t.kind = TokenKind::Parameter;
  t.start = tokenStart;
  t.paramChar = seqParam_;
  t.groupChar = seqGroup_;
  t.command = static_cast<char>(last ? term : term - 0x20);
  t.value = negative ? -value : value;
  t.hasSign = sign;
  if (CarriesData(t.paramChar, t.groupChar, t.command)) {
    std::size_t length = t.value > 0 ? static_cast<std::size_t>(t.value) : 0;
    length = std::min(length, input_.size() - p);
    t.data = input_.substr(p, length);
    p += length;
  }
  pos_ = p;
  inSequence_ = !last;
  return t;
}

std::string_view StreamParser::ReadLine() {
  inSequence_ = false;
  std::size_t end = input_.find('\n', pos_);
  std::size_t next = end == std::string_view::npos ? input_.size() : end + 1;
  if (end == std::string_view::npos) end = input_.size();
  // A job-control line may also end at the next ESC (a universal exit).
  std::size_t esc = input_.find(kEsc, pos_);
  if (esc != std::string_view::npos && esc < end) end = next = esc;
  std::string_view line = input_.substr(pos_, end - pos_);
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
  pos_ = next;
  return line;
}

void StreamParser::SkipWhitespace() {
  while (pos_ < input_.size()) {
    char c = input_[pos_];
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '\f' && c != '\0') break;
    ++pos_;
  }
}

void StreamParser::SkipToUniversalExit() {
  inSequence_ = false;
  std::size_t at = input_.find(kUniversalExit, pos_);
  pos_ = at == std::string_view::npos ? input_.size() : at;
}

void StreamParser::SkipHpgl() {
  inSequence_ = false;
  while (pos_ < input_.size()) {
    std::size_t esc = input_.find(kEsc, pos_);
    if (esc == std::string_view::npos) {
      pos_ = input_.size();
      return;
    }
    pos_ = esc;
    if (input_.substr(esc, kUniversalExit.size()) == kUniversalExit) return;
    if (esc + 1 < input_.size() && input_[esc + 1] == 'E') return;
    if (esc + 1 < input_.size() && input_[esc + 1] == '%') {
      std::size_t p = esc + 2;
      while (p < input_.size() && IsValueChar(static_cast<unsigned char>(input_[p])) && p - esc < 16) ++p;
      if (p < input_.size() && input_[p] == 'A') {
        pos_ = p + 1;
        return;
      }
    }
    pos_ = esc + 1;
  }
}

}  // namespace zorv::pcl
