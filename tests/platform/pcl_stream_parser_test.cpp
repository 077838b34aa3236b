/*
 * Runs PCL byte strings through StreamParser and compares the token stream, written as short
 * strings, with expected lists. Tokens pulls tokens until End and records text, two-character
 * escapes and parameter commands in input order. One test covers well-formed, broken and truncated
 * sequences; the other feeds a very long run of broken ones.
 */
#include "platform/pcl/pcl_stream_parser.h"

#include <gtest/gtest.h>

namespace zorv::pcl {
namespace {

// Tokens written compactly: T:<text>, 2:<char>, P:<param><group><value><command>[+data].
std::vector<std::string> Tokens(std::string_view input) {
  StreamParser parser(input);
  std::vector<std::string> out;
  for (Token t = parser.Next(); t.kind != TokenKind::End; t = parser.Next()) {
    if (t.kind == TokenKind::Text) out.push_back("T:" + std::string(t.text));
    if (t.kind == TokenKind::TwoCharEscape) out.push_back(std::string("2:") + t.command);
    if (t.kind == TokenKind::Parameter) {
      // std::to_string gives six decimals, and the substr keeps one digit after the point by
      // cutting, not rounding: -2.500000 becomes -2.5. A plus is added only for a signed value
      // that is not negative, as a minus already comes with the number.
      std::string s = "P:" + std::string(1, t.paramChar) + (t.groupChar ? std::string(1, t.groupChar) : "") +
                      (t.hasSign && t.value >= 0 ? "+" : "") + std::to_string(t.value).substr(0, std::to_string(t.value).find('.') + 2) +
                      t.command;
      if (!t.data.empty()) s += "+" + std::string(t.data);
      out.push_back(s);
    }
  }
  return out;
}

TEST(PclStreamParser, SplitsTextAndEscapeSequences) {
  struct Case {
    const char* name;
    std::string input;
    std::vector<std::string> tokens;
  };
  // Some literals are split before a letter such as E because a hex escape takes in every hex
  // digit that follows it.
  const Case cases[] = {
      {"text and a two-character escape", "ab\x1b" "Ecd", {"T:ab", "2:E", "T:cd"}},
      {"combined sequence", "\x1b&l1o2A", {"P:&l1.0O", "P:&l2.0A"}},
      {"relative and fractional values", "\x1b*p+10x-2.5Y", {"P:*p+10.0X", "P:*p-2.5Y"}},
      {"symbol set without group character", "\x1b(19U", {"P:(19.0U"}},
      {"data block", "\x1b*b3WxyzA", {"P:*b3.0W+xyz", "T:A"}},
      {"data block inside a combined sequence", "\x1b*b2m1v91Wz", {"P:*b2.0M", "P:*b1.0V+9", "P:*b1.0W+z"}},
      {"data block cut short", "\x1b(s10Wab", {"P:(s10.0W+ab"}},
      {"empty value", "\x1b*rB", {"P:*r0.0B"}},
      {"universal exit", "\x1b%-12345X", {"P:%-12345.0X"}},
      {"broken sequence: the byte is read again", "\x1b&l1\x01x", {"T:\x01x"}},
      {"lone escapes are dropped", "\x1b\x1b\x1b" "Ea", {"2:E", "T:a"}},
      {"escape before a control byte", "\x1b\nz", {"T:\nz"}},
      {"truncated sequence", "a\x1b(s1", {"T:a"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Tokens(c.input), c.tokens);
  }
}

TEST(PclStreamParser, ManyBrokenSequencesDoNotExhaustTheStack) {
  std::string input;
  // Each ESC & is broken off by the next ESC, so 200000 sequences fail in a row without yielding a
  // token.
  for (int i = 0; i < 200000; ++i) input += "\x1b&";
  input += "\x01end";
  EXPECT_EQ(Tokens(input), std::vector<std::string>{"T:\x01end"});
}

}  // namespace
}  // namespace zorv::pcl
