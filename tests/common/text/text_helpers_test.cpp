#include "common/text/text_helpers.h"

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

// Whole numbers: blanks around, one sign, 1 to 18 digits; nothing else.
TEST(NumbersAndCounting, WholeNumberRules) {
  struct Case {
    std::string text;
    bool number;
    long long value;  // ToIntDef with fallback -1
  } cases[] = {
      {" +42 ", true, 42},
      {"\t-17\r\n", true, -17},
      {"-0", true, 0},
      {"007", true, 7},
      {"0", true, 0},
      {"999999999999999999", true, 999999999999999999},
      {"4/", false, -1},  // the characters either side of the digits
      {":4", false, -1},
      {"123456789012345678", true, 123456789012345678},
      {"-123456789012345678", true, -123456789012345678},
      {"1234567890123456789", false, -1},  // 19 digits
      {"+", false, -1},
      {"-", false, -1},
      {"- 5", false, -1},
      {"1 2", false, -1},
      {"+-1", false, -1},
      {"12.5", false, -1},
      {"\xEF\xBC\x91", false, -1},  // a full-width digit
      {"", false, -1},
      {" \t ", false, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsInteger(c.text), c.number) << c.text;
    EXPECT_EQ(ToIntDef(c.text, -1), c.value) << c.text;
  }
}

// Case-insensitive matching folds per character: plain ASCII and texts with
// other characters (which may fold to ASCII) give the same answers.
TEST(CaseFolding, AsciiAndOtherCharactersTable) {
  struct Case {
    std::string text, search;
    std::size_t from, found;
    bool equal;
  } cases[] = {
      {"Page 1 LINE", "line", 0, 7, false},
      {"KELVIN", "kelvin", 0, 0, true},
      {"\xE2\x84\xAA", "k", 0, 0, true},                    // KELVIN SIGN folds to k
      {"Temp 5\xE2\x84\xAA", "5K", 0, 5, false},
      {"\xC4\xB0stanbul", "istanbul", 0, 0, true},           // capital I with dot
      {"\xC3\x89T\xC3\x89", "\xC3\xA9t\xC3\xA9", 0, 0, true},
      {"abcABC", "bc", 2, 4, false},
      {"\xC3\x89" "abc", "B", 1, 3, false},                  // starting inside a character
      {"a\x80" "b", "\xE2\x82\xAC", 0, 1, false},               // a Windows-1252 byte is its character
      {"abc", "abcd", 0, std::string::npos, false},
      {"abc", "", 0, std::string::npos, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FindIgnoreCase(c.text, c.search, c.from), c.found) << c.text << " / " << c.search;
    EXPECT_EQ(EqualsIgnoreCase(c.text, c.search), c.equal) << c.text << " / " << c.search;
  }
  EXPECT_EQ(ToLower("ABC \xC3\x89T\xC3\x89 \x80 X"), "abc \xC3\xA9t\xC3\xA9 \xE2\x82\xAC x");
  EXPECT_TRUE(StartsWithIgnoreCase("\xC4\xB0stanbul", "ISTANBUL"));
  EXPECT_EQ(CharCount("plain"), 5u);
  EXPECT_EQ(CharCount("a\x80\xC3\xA9"), 3u);
}

// Ordering and hashing without regard to case read eight bytes at a time
// while the texts are ASCII: they must still order as the folded copies do,
// and texts that fold alike must hash alike, wherever in a word the texts
// differ or a character that is not ASCII starts.
TEST(CaseFolding, CompareAndHashAgreeWithFoldedCopies) {
  const std::string longStart = "0000100120255000001200450";  // a sort key's 25 digits
  const std::vector<std::string> texts = {
      "", "a", "A", "abcdefg", "ABCDEFGH", "abcdefgh", "abcdefghi", "ABCDEFGHI", "abcdefgH", "abcdefgh@", "abcdefgh[",
      "abcdefgh`", "abcdefgh{", "Z", "z", "@", "[", "`", "{",
      longStart + "REC(1,2,3,4):RGB(0,0,0):Total", longStart + "rec(1,2,3,4):rgb(0,0,0):TOTAL",
      longStart + "REC(1,2,3,4):RGB(0,0,0):Totals", longStart + "REC(1,2,3,5):RGB(0,0,0):Total",
      "1234567\xE2\x84\xAA", "1234567k", "1234567K", "12345678\xE2\x84\xAA" "b", "12345678kB",
      "\xC3\x89T\xC3\x89 ABCDEFGH", "\xC3\xA9t\xC3\xA9 abcdefgh", "abcdefgh\x80", "ABCDEFGH\xE2\x82\xAC",
  };
  const auto sign = [](int v) { return (v > 0) - (v < 0); };
  for (const std::string& a : texts) {
    for (const std::string& b : texts) {
      const int folded = sign(ToLower(a).compare(ToLower(b)));
      EXPECT_EQ(sign(CompareIgnoreCase(a, b)), folded) << a << " / " << b;
      if (folded == 0) {
        EXPECT_EQ(HashIgnoreCase(a), HashIgnoreCase(b)) << a << " / " << b;
      }
    }
  }
  // Texts that differ in one byte of a word hash apart.
  EXPECT_NE(HashIgnoreCase(longStart + "A"), HashIgnoreCase(longStart + "B"));
  EXPECT_NE(HashIgnoreCase("abcdefgh"), HashIgnoreCase(std::string("abcdefgh\0", 9)));
}

}  // namespace
}  // namespace zorv
