/*
 * Tests the PDF helpers: page counts made at once or ahead, text extraction in its modes, the file
 * name helpers and redistilling. Most tests work in a fresh runtime folder on a copy of one
 * two-page sample or on small generated PDFs. They check the result and also what is left behind,
 * since the helpers go through intermediate files such as temp.txt that must be gone afterwards.
 * Log checks depend on the debugging switch, which is set only where a test wants tool lines
 * traced.
 */
#include "core/tools/pdf_tools.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>

#include "core/tools/tool_runner.h"
#include "tool_test_fixture.h"

namespace zorv {
namespace {

namespace fs = std::filesystem;

// Page one has one line per colour case. With the command colour set to 254, 1, 1 the EMAIL line
// counts as a command. White and 250, 250, 250 are left out of the visible text, while 251, 252,
// 250 is kept. The second page shows that extraction goes on past the first.
const char* const kMixedColours = R"(%!PS
/Helvetica findfont 14 scalefont setfont
0 setgray 72 700 moveto (Dear customer) show
254 255 div 1 255 div 1 255 div setrgbcolor 72 680 moveto (EMAIL:x@y.example) show
1 1 1 setrgbcolor 72 660 moveto (white) show
250 255 div 250 255 div 250 255 div setrgbcolor 72 640 moveto (nearwhite) show
251 255 div 252 255 div 250 255 div setrgbcolor 72 620 moveto (kept) show
0 0 1 setrgbcolor 72 600 moveto (blue end) show
showpage
0 setgray 72 700 moveto (Page two) show showpage
)";

class PdfTools : public test::ToolRuntimeTest {
 protected:
  // The sample is made from PostScript once for the whole suite, and the tests work on copies of
  // it.
  static void SetUpTestSuite() {
    fixtures_ = new test::TempFolder;
    ASSERT_TRUE(test::MakePdf(kMixedColours, fixtures_->file("mixed.pdf")));
  }
  static void TearDownTestSuite() {
    delete fixtures_;
    fixtures_ = nullptr;
  }
  // Gives a fresh copy on each call, replacing an earlier one, so a test that rewrites its
  // document in place cannot spoil the shared sample.
  std::string Mixed() {
    std::string copy = Home("mixed.pdf");
    fs::copy_file(fixtures_->file("mixed.pdf"), copy, fs::copy_options::overwrite_existing);
    return copy;
  }
  static test::TempFolder* fixtures_;
};
test::TempFolder* PdfTools::fixtures_ = nullptr;

TEST(PageCountFromDump, ReadsTheFirstPageLine) {
  struct Case {
    const char* dump;
    int count;
  };
  // The first page line wins, with or without blanks before the number. A line whose value is no
  // number gives 999999, while a dump without such a line gives 1.
  const Case cases[] = {{"InfoBegin\nNumberOfPages: 12\n", 12},    {"NumberOfPages: x\r\n", 999999},
                        {"PdfID0: ab\nNumberOfPages:7\nNumberOfPages: 9\n", 7}, {"InfoKey: Title\n", 1},
                        {"", 1},                                   {"NumberOfPages:   3  \r\n", 3}};
  for (const Case& c : cases) EXPECT_EQ(PageCountFromDump(c.dump), c.count) << c.dump;
}

TEST(EnsurePdfExtension, AppendsUnlessPdfOrTif) {
  // The extension is compared without regard to case and the name keeps its spelling. Blank and
  // empty names get nothing added, and .tiff does not count as .tif.
  const std::pair<const char*, const char*> cases[] = {
      {"scan.TIF", "scan.TIF"}, {"a.PDF", "a.PDF"}, {"invoice", "invoice.pdf"}, {"  ", "  "}, {"", ""}, {"x.tiff", "x.tiff.pdf"}};
  for (const auto& [in, out] : cases) EXPECT_EQ(EnsurePdfExtension(in), out) << in;
  EXPECT_EQ(RightChars("Müller.pdf", 4), ".pdf");
  // Counts characters, not bytes: the ß takes two bytes in UTF-8, so the three characters returned
  // are four bytes long.
  EXPECT_EQ(RightChars("Straße", 3), "aße");
  EXPECT_EQ(RightChars("ab", 5), "ab");
}

TEST_F(PdfTools, TextExtractorEncodingFollowsTheCharacterTable) {
  // The name before the parentheses decides. Tables without a match of their own, here
  // windows-1252 and ISO-2022-JP, fall back to UTF-8.
  const std::pair<const char*, const char*> cases[] = {{"ISO-8859-2 (Latin 2)", "iso-8859-2"},
                                                       {"UTF-8 (utf-8)", "UTF-8"},
                                                       {"windows-1252", "UTF-8"},
                                                       {"ISO-2022-JP (Japanese)", "UTF-8"}};
  for (const auto& [table, used] : cases) {
    rt.settings.set(S::CharacterTable_Text, table);
    EXPECT_EQ(TextExtractorEncoding(rt.settings), used) << table;
  }
}

TEST_F(PdfTools, PageCountThroughTheDataDump) {
  EXPECT_EQ(PdfPageCount(rt, rt.job, Mixed()), 2);
  // The count is the return value only. The job's own field reads 1 after the call, although the
  // document has two pages.
  EXPECT_EQ(rt.job.DocumentPageCount, 1);
  EXPECT_FALSE(fs::exists(Temp("temp.txt")));
  EXPECT_EQ(PdfPageCount(rt, rt.job, Home("missing.pdf")), 1);
}

TEST_F(PdfTools, PageCountGivesTheOwnerPasswordOnce) {
  rt.settings.set(S::DefaultOwnerPassword_Text, "own");
  // The setting "own" is this file's user password; its owner password is x.
  RunTool(rt, rt.job, "zorvgs\\pdftk.exe",
          "\"" + Mixed() + "\" output \"" + Home("locked.pdf") + "\" encrypt_40bit owner_pw x user_pw own");
  // Tracing starts only after the file is locked. The locking line contains owner_pw, which would
  // break the search for "own" below.
  rt.settings.setChecked(S::Debugging_Checked, true);
  EXPECT_EQ(PdfPageCount(rt, rt.job, Home("locked.pdf")), 2);
  std::string log = LogText();
  std::size_t first = log.find("input_pw");
  ASSERT_NE(first, std::string::npos);
  // Passes only with exactly two matches: with just one, the inner find returns npos, adding 1
  // wraps to 0, and the outer find meets the first match again.
  EXPECT_EQ(log.find("input_pw", log.find("input_pw", first + 1) + 1), std::string::npos);  // log lines 1 and 2 of one run
  EXPECT_EQ(log.find("own"), std::string::npos);
}

// A document rewritten under its name with other pages, of the same size
// and the same modification time, is counted anew each time.
TEST_F(PdfTools, PageCountFollowsADocumentRewrittenUnderItsName) {
  const std::string doc = Home("job.pdf");
  // The first entry sets the access time, the second the modification time.
  const timespec when[2] = {{1700000000, 0}, {1700000000, 0}};
  // Going back to 1 and 4 pages would expose a count remembered from an earlier round.
  for (int pages : {1, 4, 1, 4}) {
    test::WriteFile(doc, test::EmptyPagesPdf(pages, {}, 1000));
    ASSERT_EQ(::utimensat(AT_FDCWD, doc.c_str(), when, 0), 0);
    EXPECT_EQ(PdfPageCount(rt, rt.job, doc), pages);
    EXPECT_EQ(PdfPageCountAhead(rt, rt.job, doc).Finish(rt, rt.job), pages);
  }
}

// Counted ahead: the document as it was when the count started, with what
// PdfPageCount leaves behind; a traced count is made at once, where its log
// rows belong.
TEST_F(PdfTools, PageCountAheadCountsTheDocumentAsItWasWhenItStarted) {
  const std::string doc = Home("ahead.pdf");
  test::WriteFile(doc, test::EmptyPagesPdf(3));
  {
    PdfPageCountAhead ahead(rt, rt.job, doc);
    test::WriteFile(doc, test::EmptyPagesPdf(5));
    // Set to 0 so that the 1 seen after Finish must have been written by it.
    rt.job.DocumentPageCount = 0;
    EXPECT_EQ(ahead.Finish(rt, rt.job), 3);
    EXPECT_EQ(rt.job.DocumentPageCount, 1);
    EXPECT_FALSE(fs::exists(Temp("temp.txt")));
  }
  // A large one is counted on a worker, from its bytes as they were too.
  const std::string large = Home("large.pdf");
  test::WriteFile(large, test::EmptyPagesPdf(4, {test::StreamObject("", std::string(600 * 1024, 'x'))}));
  {
    PdfPageCountAhead ahead(rt, rt.job, large);
    test::WriteFile(large, test::EmptyPagesPdf(6));
    EXPECT_EQ(ahead.Finish(rt, rt.job), 4);
  }
  test::WriteFile(Home("damaged.pdf"), "%PDF-1.4\nnothing here\n");
  EXPECT_EQ(PdfPageCountAhead(rt, rt.job, Home("damaged.pdf")).Finish(rt, rt.job), 1);
  EXPECT_EQ(PdfPageCountAhead(rt, rt.job, Home("missing.pdf")).Finish(rt, rt.job), 1);
  EXPECT_FALSE(fs::exists(Temp("temp.txt")));
  EXPECT_EQ(LogText().find("dump_data"), std::string::npos);

  rt.settings.setChecked(S::Debugging_Checked, true);
  // The document has five pages at this point. The dump line is in the log before Finish is
  // called, and the later rewrite to two pages no longer changes the result.
  PdfPageCountAhead traced(rt, rt.job, doc);
  EXPECT_NE(LogText().find("dump_data"), std::string::npos);
  test::WriteFile(doc, test::EmptyPagesPdf(2));
  EXPECT_EQ(traced.Finish(rt, rt.job), 5);
}

TEST_F(PdfTools, PlainTextModes) {
  std::string raw = ExtractPdfText(rt, rt.job, Mixed(), 0);
  EXPECT_NE(raw.find("Dear customer\r\n"), std::string::npos) << raw;
  // A form feed ends each page, so two pages give two. Mode 2 below drops them.
  EXPECT_EQ(std::count(raw.begin(), raw.end(), '\f'), 2);
  EXPECT_FALSE(fs::exists(Home("mixed.txt")));
  std::string joined = ExtractPdfText(rt, rt.job, Mixed(), 2);
  EXPECT_EQ(joined.find('\f'), std::string::npos);
  std::string html = ExtractPdfText(rt, rt.job, Mixed(), 1);
  EXPECT_EQ(html.rfind("<html><body><font face=\"Courier\">", 0), 0u) << html;
  EXPECT_NE(html.find("Dear customer<br>"), std::string::npos);
  EXPECT_EQ(html.find('\f'), std::string::npos);
  EXPECT_EQ(html.find("\r\n"), std::string::npos);
  // A mode number without a meaning of its own, here 7, gives the same HTML as mode 1.
  EXPECT_EQ(ExtractPdfText(rt, rt.job, Mixed(), 7), html);
}

TEST_F(PdfTools, VisibleTextLeavesOutTheCommandColourAndWhite) {
  // These three values equal the colour of the sample's EMAIL line, 254, 1, 1.
  rt.settings.setValue(S::commandred_Value, 254);
  rt.settings.setValue(S::CommandGreen_Value, 1);
  rt.settings.setValue(S::CommandBlue_Value, 1);
  EXPECT_EQ(ExtractPdfText(rt, rt.job, Mixed(), 99), "Dear customer kept blue end Page two");
  EXPECT_FALSE(fs::exists(Home("mixed.xml")));
}

TEST_F(PdfTools, NothingRunsForANameThatIsNoPdf) {
  // With tracing on, a tool run would create the log, so its absence proves that nothing was
  // started.
  rt.settings.setChecked(S::Debugging_Checked, true);
  test::WriteFile(Home("text.txt"), "x");
  EXPECT_EQ(ExtractPdfText(rt, rt.job, Home("text.txt"), 0), "");
  EXPECT_EQ(ExtractPdfText(rt, rt.job, Home("text.txt"), 99), "");
  EXPECT_FALSE(fs::exists(Home("zorvlog/log.txt")));
}

TEST_F(PdfTools, UnreadableDocumentGivesEmptyText) {
  test::WriteFile(Home("broken.pdf"), "%PDF-1.4\nnothing here\n");
  EXPECT_EQ(ExtractPdfText(rt, rt.job, Home("broken.pdf"), 99), "");
  EXPECT_EQ(ExtractPdfText(rt, rt.job, Home("broken.pdf"), 0), "");
  EXPECT_FALSE(fs::exists(Home("broken.xml")));
  // The Ghostscript retry left nothing behind either.
  EXPECT_FALSE(fs::exists(Temp("scrivanezorvconvert.pdf")));
}

TEST_F(PdfTools, RedistillRewritesInPlaceOrLeavesTheFileAlone) {
  std::string pdf = Mixed();
  RedistillPdf(rt, rt.job, pdf);
  // The new header shows that the file really was rewritten under its own name.
  EXPECT_EQ(test::ReadFile(pdf).substr(0, 8), "%PDF-1.6");
  EXPECT_EQ(test::QpdfPageCount(pdf), 2);
  EXPECT_FALSE(fs::exists(Temp("scrivanezorvconvert.pdf")));
  // Ghostscript fails on it (and still writes a page): the file stays as it was.
  test::WriteFile(Home("broken.pdf"), "neither PDF nor PostScript\n");
  RedistillPdf(rt, rt.job, Home("broken.pdf"));
  EXPECT_EQ(test::ReadFile(Home("broken.pdf")), "neither PDF nor PostScript\n");
  EXPECT_FALSE(fs::exists(Temp("scrivanezorvconvert.pdf")));
}

}  // namespace
}  // namespace zorv
