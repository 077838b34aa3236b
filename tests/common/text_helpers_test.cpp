#include "common/text_helpers.h"

#include <gtest/gtest.h>

namespace zorv {
namespace {

TEST(SplitFirst, CutsAtFirstOccurrence) {
  struct Case {
    std::string text, separator, head, rest;
  } cases[] = {
      {"a,b,c", ",", "a", "b,c"},
      {"abc", ",", "abc", ""},
      {"abc", "", "abc", ""},  // an empty separator is never found
      {",x", ",", "", "x"},
      {"key::value::more", "::", "key", "value::more"},
  };
  for (auto c : cases) {
    std::string text = c.text;
    EXPECT_EQ(SplitFirst(text, c.separator), c.head) << c.text;
    EXPECT_EQ(text, c.rest) << c.text;
  }
}

TEST(SplitFirst, IgnoreCaseFindsAnyCase) {
  std::string text = "Invoice TO: Bob";
  EXPECT_EQ(SplitFirstIgnoreCase(text, " to: "), "Invoice");
  EXPECT_EQ(text, "Bob");
  std::string exact = "Invoice TO: Bob";
  EXPECT_EQ(SplitFirst(exact, " to: "), "Invoice TO: Bob");
}

TEST(ReplaceAllIgnoreCase, NeverSearchesReplacementsAndSaysWhetherItReplaced) {
  std::string t = "aAa";
  EXPECT_TRUE(ReplaceAllIgnoreCase(t, "a", "aa"));
  EXPECT_EQ(t, "aaaaaa");
  EXPECT_FALSE(ReplaceAllIgnoreCase(t, "x", "y"));
  EXPECT_EQ(t, "aaaaaa");
}

TEST(ReplaceAllIgnoreCase, Variants) {
  struct Case {
    std::string text, search, replacement, ignoreCase, exact;
  } cases[] = {
      {"Paper paper PAPER", "paper", "tray", "tray tray tray", "Paper tray PAPER"},
      {"abc", "", "x", "abc", "abc"},             // empty search replaces nothing
      {"a-b-c", "-", "", "abc", "abc"},            // empty replacement deletes
      {"%JOBNAME%.pdf", "%jobname%", "Q3", "Q3.pdf", "%JOBNAME%.pdf"},
      {"MÜLLER müller", "müller", "X", "X X", "MÜLLER X"},  // letters beyond ASCII fold too
  };
  for (auto c : cases) {
    std::string a = c.text, b = c.text;
    ReplaceTextNoCase(a, c.search, c.replacement);
    ReplaceAllExact(b, c.search, c.replacement);
    EXPECT_EQ(a, c.ignoreCase) << c.text;
    EXPECT_EQ(b, c.exact) << c.text;
  }
}

TEST(ReplacedIgnoreCase, ReturnsTheNewText) { EXPECT_EQ(ReplacedIgnoreCase("ABC", "b", "-"), "A-C"); }

TEST(TextFilters, Table) {
  EXPECT_EQ(DecodeSpaces("a%20b%20"), "a b ");
  EXPECT_EQ(StripSpaces("a%20b c"), "abc");
  EXPECT_EQ(DefaultIfBlank(" \t", "x"), "x");
  EXPECT_EQ(DefaultIfBlank(" y ", "x"), " y ");
  EXPECT_TRUE(IsBlank(""));
  EXPECT_TRUE(IsBlank(" \t\r\n"));
  EXPECT_FALSE(IsBlank(" .\t"));
  EXPECT_EQ(MailDomain("Bob Smith <bob@example.com>"), "example.com");
  EXPECT_EQ(MailDomain("bob@example.com"), "example.com");
  EXPECT_EQ(MailDomain("nobody"), "");
  EXPECT_EQ(QuoteSql("O'Brien's"), "O''Brien''s");
  EXPECT_EQ(KeepAlphanumeric("a-B_9 é!"), "aB9");
  EXPECT_EQ(KeepDigits("+31 (0)20-123"), "31020123");
  EXPECT_EQ(StripDoubleQuotes("\"C:\\a b\""), "C:\\a b");
  EXPECT_EQ(StripFfBytes("a\xFF" "b\xC3\xBF" "c"), "abc");
}

TEST(NumbersAndCounting, Table) {
  EXPECT_EQ(ToIntDef(" 42 ", 0), 42);
  EXPECT_EQ(ToIntDef("4x", -1), -1);
  EXPECT_EQ(ToIntDef("", 7), 7);
  EXPECT_EQ(PadLeft("42", 5, '0'), "00042");
  EXPECT_EQ(PadLeft("123456", 5, '0'), "123456");
  EXPECT_EQ(CharCount("Grüße"), 5u);
  EXPECT_EQ(FirstChars("Grüße", 3), "Grü");
  EXPECT_EQ(ToUpper("grüne"), "GRÜNE");
  EXPECT_EQ(ToLower("ÉCOLE"), "école");
}

}  // namespace
}  // namespace zorv
