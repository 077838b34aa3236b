// Splits a PCL byte stream into text runs and escape sequences. It knows only
// the syntax of the language (two-character escapes, parameterised and
// combined escapes, the data blocks some commands carry), nothing of what the
// commands mean. Every call consumes input, so a caller's loop always ends.
#pragma once

#include <cstddef>
#include <string_view>

namespace zorv::pcl {

enum class TokenKind {
  End,            // no input left
  Text,           // a run of bytes without ESC
  TwoCharEscape,  // ESC followed by one character (`command`)
  Parameter,      // one parameter of a parameterised escape sequence
};

struct Token {
  TokenKind kind = TokenKind::End;
  std::size_t start = 0;      // offset of the ESC that began the token's sequence, or of the text
  std::string_view text;      // Text: the bytes
  char paramChar = 0;         // '&', '*', '(', ')', '%' ...
  char groupChar = 0;         // 'l', 'a', 's' ... or 0 when the sequence has none
  char command = 0;           // terminating character, upper case ('X' for "x" and "X")
  double value = 0;           // 0 when the value field was empty
  bool hasSign = false;       // a '+' or '-' was given: a relative value
  std::string_view data;      // the binary data block of W-type commands
};

class StreamParser {
 public:
  explicit StreamParser(std::string_view input) : input_(input) {}

  Token Next();

  bool AtEnd() const { return pos_ >= input_.size(); }
  std::size_t Position() const { return pos_; }
  std::string_view Rest() const { return input_.substr(pos_); }
  std::string_view Input() const { return input_; }

  // Display functions: everything up to ESC Z is text, ESC included.
  void SetDisplayFunctions(bool on) { displayFunctions_ = on; }

  // One line of a job-control block, without its CR/LF.
  std::string_view ReadLine();
  // Skips blanks and line ends.
  void SkipWhitespace();
  void Skip(std::size_t count) { pos_ = count < input_.size() - pos_ ? pos_ + count : input_.size(); }
  // Moves to the next universal exit (ESC %-12345X) or to the end.
  void SkipToUniversalExit();
  // Skips HP-GL/2 data: stops after ESC %#A, or before ESC E or a universal exit.
  void SkipHpgl();

 private:
  Token NextOnce();
  Token ParseEscape();
  Token ParseParameter(std::size_t tokenStart);

  std::string_view input_;
  std::size_t pos_ = 0;
  bool displayFunctions_ = false;
  // Inside a combined sequence such as ESC &l1o2A.
  bool inSequence_ = false;
  std::size_t seqStart_ = 0;
  char seqParam_ = 0;
  char seqGroup_ = 0;
};

bool IsUniversalExit(const Token& t);

}  // namespace zorv::pcl
