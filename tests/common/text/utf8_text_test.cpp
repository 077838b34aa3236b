// The UTF-8 decoder and the rule for bytes that are not UTF-8.
#include "common/text/utf8_text.h"

#include <gtest/gtest.h>

#include "common/process/process_runner.h"
#include "common/text/rtf_text.h"
#include "common/text/text_helpers.h"
#include "test_support.h"

namespace zorv {
namespace {

// Decodes a whole text one character at a time, moving on by the length that DecodeUtf8At reports.
std::u32string CodePoints(std::string_view text) {
  std::u32string out;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t length = 0;
    out.push_back(DecodeUtf8At(text, i, length));
    // A length of 0 would leave i where it is and the loop would never end, so a byte that fits no
    // sequence must count as 1.
    EXPECT_GE(length, 1u);
    i += length;
  }
  return out;
}

// A byte that starts no well-formed sequence is read alone as Windows-1252, and decoding goes on
// at the very next byte. So E0 80 80 becomes U+00E0, U+20AC, U+20AC and never a NUL. 0x81, which
// the code page leaves out, keeps its own value.
TEST(Utf8Decoder, WellFormedAndMalformedSequences) {
  struct Case {
    const char* what;
    std::string bytes;
    std::u32string codePoints;  // as the rule reads them
    std::string escaped;        // as the log shows them
  } cases[] = {
      {"ASCII", "a/b", U"a/b", "a/b"},
      {"two bytes", "caf\xC3\xA9", U"caf\u00E9", "caf\xC3\xA9"},
      {"three bytes", "\xE2\x82\xAC", U"\u20AC", "\xE2\x82\xAC"},
      {"four bytes", "\xF0\x9D\x84\x9E", U"\U0001D11E", "\xF0\x9D\x84\x9E"},
      {"last before the surrogates", "\xED\x9F\xBF", U"\uD7FF", "\xED\x9F\xBF"},
      {"first after the surrogates", "\xEE\x80\x80", U"\uE000", "\xEE\x80\x80"},
      {"highest code point", "\xF4\x8F\xBF\xBF", U"\U0010FFFF", "\xF4\x8F\xBF\xBF"},
      {"overlong NUL in three bytes", "a\xE0\x80\x80" "b", U"a\u00E0\u20AC\u20AC" "b", "a\\xE0\\x80\\x80b"},
      {"overlong NUL in two bytes", "\xC0\x80", U"\u00C0\u20AC", "\\xC0\\x80"},
      {"overlong slash", "..\xC0\xAF", U"..\u00C0\u00AF", "..\\xC0\\xAF"},
      {"overlong in four bytes", "\xF0\x80\x80\xAF", U"\u00F0\u20AC\u20AC\u00AF", "\\xF0\\x80\\x80\\xAF"},
      {"surrogate", "\xED\xA0\x80", U"\u00ED\u00A0\u20AC", "\\xED\\xA0\\x80"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", U"\u00F4\u0090\u20AC\u20AC", "\\xF4\\x90\\x80\\x80"},
      {"no such lead byte", "\xF8\x88\x80\x80\x80", U"\u00F8\u02C6\u20AC\u20AC\u20AC",
       "\\xF8\\x88\\x80\\x80\\x80"},
      {"cut short at the end", "x\xE2\x82", U"x\u00E2\u201A", "x\\xE2\\x82"},
      {"lead byte before ASCII", "\xC3" "A", U"\u00C3" "A", "\\xC3A"},
      {"lone continuation bytes", "\x80\x9F", U"\u20AC\u0178", "\\x80\\x9F"},
      {"byte the code page leaves out", "\x81", U"\u0081", "\\x81"},
      {"Windows-1252 text", "Gr\xFC\xDF" "e", U"Gr\u00FC\u00DF" "e", "Gr\\xFC\\xDFe"},
      {"routed-name marks", "\xFEhost\xFE", U"\u00FEhost\u00FE", "\\xFEhost\\xFE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(CodePoints(c.bytes), c.codePoints);
    // The escaped column also says whether the bytes are valid: it equals them exactly when
    // nothing had to be escaped.
    EXPECT_EQ(IsValidUtf8(c.bytes), c.escaped == c.bytes);
    EXPECT_EQ(EscapeInvalidUtf8(c.bytes), c.escaped);
    // The rule's result is valid UTF-8 of the same characters, and
    // characters of the code page go back to the bytes they came from.
    const std::string utf8 = StoredTextToUtf8(c.bytes);
    EXPECT_TRUE(IsValidUtf8(utf8));
    EXPECT_EQ(CodePoints(utf8), c.codePoints);
    // No case contains a NUL byte, so one found here could only come from an overlong form such as
    // C0 80.
    EXPECT_EQ(utf8.find('\0'), std::string::npos);
  }
}

TEST(Utf8Decoder, CaseMappingNeverMakesANul) {
  // E0 reads as a small a with grave, C3 A0 in UTF-8, and each 80 as a euro sign, E2 82 AC.
  EXPECT_EQ(ToLower("A\xE0\x80\x80" "B"), "a\xC3\xA0\xE2\x82\xAC\xE2\x82\xAC" "b");
  EXPECT_EQ(ToUpper("\xC0\xAF"), "\xC3\x80\xC2\xAF");
  EXPECT_EQ(CharCount("a\xE0\x80\x80" "b"), 5u);
  // Stored bytes FC, DF and 80 turn into UTF-8 and come back as the same single bytes.
  EXPECT_EQ(Utf8ToCp1252(StoredTextToUtf8("Gr\xFC\xDF" "e \x80")), "Gr\xFC\xDF" "e \x80");
}

TEST(Utf8Encoder, WritesNoSurrogatesOrValuesBeyondUnicode) {
  for (char32_t c : {U'\xD800', U'\xDFFF', static_cast<char32_t>(0x110000)}) {
    std::string out;
    // Values that UTF-8 cannot carry are written as U+FFFD, the bytes EF BF BD.
    AppendUtf8(out, c);
    EXPECT_EQ(out, "\xEF\xBF\xBD");
  }
}

TEST(Utf8Decoder, ZorvtoolShowsTheDecoder) {
  test::TempFolder home;
  ProcessRequest request;
  request.Arguments = {test::BinPath("zorvtool"), "lowercase", "a\xE0\x80\x80" "b"};
  // The tool gets a fresh temporary folder as its home.
  request.Environment = {"SCRIVANEZORV_HOME=" + home.path()};
  request.Timeout = std::chrono::seconds(60);
  const ProcessResult r = RunProcess(request);
  EXPECT_EQ(r.ExitCode, 0);
  EXPECT_EQ(r.Output, "a\xC3\xA0\xE2\x82\xAC\xE2\x82\xAC" "b\n");
}

TEST(Utf8Prefix, NeverCutsACharacter) {
  EXPECT_EQ(Utf8Prefix("abc", 5), "abc");
  EXPECT_EQ(Utf8Prefix("abc", 2), "ab");
  EXPECT_EQ(Utf8Prefix("a\xC3\xA4" "b", 2), "a") << "the second byte of a letter stays with its first";
  // The first euro sign takes 3 bytes and the second would end at 6, past the limit of 5, so only
  // one is kept.
  EXPECT_EQ(Utf8Prefix("\xE2\x82\xAC\xE2\x82\xAC", 5), "\xE2\x82\xAC");
}

TEST(RtfText, ValuesStayText) {
  struct Case {
    std::string value, rtf;
  };
  const Case cases[] = {
      {"Plain 1", "Plain 1"},
      {"{\\field{\\*\\fldinst INCLUDETEXT x}}", "\\{\\\\field\\{\\\\*\\\\fldinst INCLUDETEXT x\\}\\}"},
      {"a\r\nb\nc\td", "a\\line b\\line c\\tab d"},
      {"\xC3\xA4\xE2\x82\xAC", "\\u228?\\u8364?"},
      {"\xEF\xBF\xBD", "\\u-3?"},                      // above 0x7FFF: a negative 16-bit number
      {"\xF0\x9F\x98\x80", "\\u-10179?\\u-8704?"},  // beyond 16 bits: a surrogate pair
      {"\x01x", "x"},
  };
  for (const Case& c : cases) EXPECT_EQ(RtfText(c.value), c.rtf) << c.value;
}

}  // namespace
}  // namespace zorv
