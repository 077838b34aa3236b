// A request written as pdftk's words reads back as the same request.
#include <gtest/gtest.h>

#include "common/text/windows_arguments.h"
#include "platform/pdf/pdftk_request.h"

namespace zorv::pdf {
namespace {

// Each command line is split, parsed into a request and written out as words, which must match the
// expected spelling. Those words are then parsed and written once more and must come out
// unchanged, so the written form is a fixed point.
TEST(PdftkRequestWords, ReadBackAsTheSameRequest) {
  struct Case {
    std::string line;   // as a caller would write it
    // Differs from `line` wherever the writer spells out what the caller left implicit, such as
    // the closing dont_ask.
    std::string words;  // the request's words, joined by blanks
  };
  // With handles A and B, a range naming none is written with the first: "r2-endS" becomes
  // "Ar2-endS", and "1-endeast" becomes "A1-endE". Passwords without a stated strength gain
  // encrypt_128bit, and AllFeatures expands to eight permissions.
  const Case cases[] = {
      {"/a.pdf cat 2-4 7 output /o.pdf dont_ask", "/a.pdf cat 2-4 7 output /o.pdf dont_ask"},
      {"/a.pdf /b.pdf cat output /o.pdf", "/a.pdf /b.pdf cat output /o.pdf dont_ask"},
      {"A=/a.pdf B=/b.pdf cat A1-2 B3 A4-end Beven Aodd r2-endS 1-endeast output /o.pdf",
       "A=/a.pdf B=/b.pdf cat A1-2 B3 A4-end Beven Aodd Ar2-endS A1-endE output /o.pdf dont_ask"},
      {"/a.pdf input_pw pw cat 1-endN output /o.pdf", "/a.pdf input_pw pw cat 1-endN output /o.pdf dont_ask"},
      {"/a.pdf burst output /p_%01d.pdf", "/a.pdf burst output /p_%01d.pdf dont_ask"},
      {"/a.pdf background /lh.pdf output /o.pdf", "/a.pdf background /lh.pdf output /o.pdf dont_ask"},
      {"/a.pdf multistamp /lh.pdf output /o.pdf", "/a.pdf multistamp /lh.pdf output /o.pdf dont_ask"},
      {"/a.pdf dump_data output /d.txt", "/a.pdf dump_data output /d.txt dont_ask"},
      {"/a.pdf update_info_utf8 /i.txt output /o.pdf", "/a.pdf update_info_utf8 /i.txt output /o.pdf dont_ask"},
      {"/a.pdf cat output /o.pdf owner_pw o user_pw u allow printing CopyContents",
       "/a.pdf cat output /o.pdf encrypt_128bit owner_pw o user_pw u allow Printing CopyContents dont_ask"},
      {"/a.pdf cat output /o.pdf encrypt_40bit allow AllFeatures",
       "/a.pdf cat output /o.pdf encrypt_40bit allow Printing DegradedPrinting ModifyContents Assembly "
       "CopyContents ScreenReaders ModifyAnnotations FillIn dont_ask"},
  };
  for (const Case& c : cases) {
    const PdftkRequest request = ParsePdftkRequest(SplitWindowsArguments(c.line), "/");
    const std::vector<std::string> words = PdftkRequestWords(request);
    std::string joined;
    for (const std::string& w : words) joined += (joined.empty() ? "" : " ") + w;
    EXPECT_EQ(joined, c.words) << c.line;
    // Compares the word lists themselves, since the joined text cannot show where one word ends
    // and the next begins.
    EXPECT_EQ(PdftkRequestWords(ParsePdftkRequest(words, "/")), words) << c.line;
  }
}

}  // namespace
}  // namespace zorv::pdf
