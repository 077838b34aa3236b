// Text records with exact colours and positions, and plain text, from PDFs
// that Ghostscript makes of PostScript written here.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/text/windows_arguments.h"
#include "pdf_fixtures.h"
#include "platform/pdftext/mupdf_document.h"
#include "platform/pdftext/page_images.h"
#include "platform/pdftext/text_records.h"
#include "platform/pdftext/text_tools.h"
#include "test_support.h"

namespace zorv::pdftext {
namespace {

namespace fs = std::filesystem;

// A4; baselines given from the bottom as PostScript has them.
const char* const kColourJob = R"(%!PS
/Helvetica findfont 20 scalefont setfont
0 0 0 setrgbcolor 72 720 moveto (Black text) show
1 0 0 setrgbcolor 72 690 moveto (Red) show
0 2 255 div 1 255 div setrgbcolor 72 660 moveto (Command 021) show
254 255 div 1 255 div 1 255 div setrgbcolor 72 630 moveto (EMAIL:a@b.example) show
1 255 div 2 255 div 3 255 div setrgbcolor 72 600 moveto (one two) show
0.2 0.4 0.6 setrgbcolor 72 570 moveto (Blueish) show
0 setgray 72 540 moveto (ABC) show 1 0 0 setrgbcolor (DEF) show 0 setgray (GHI) show
0 setgray 72 510 moveto (Invoice ) show 1 0 0 setrgbcolor (OVERDUE) show 0 setgray ( amount 12.50) show
0 setgray 72 480 moveto (Left) show 400 480 moveto (Right) show
250 255 div 250 255 div 250 255 div setrgbcolor 72 450 moveto (Nearwhite) show
0 0 1 setrgbcolor 72 420 moveto (Spaced) show 15 0 rmoveto (word) show
showpage
/Helvetica findfont 10 scalefont setfont 0 setgray 100 100 moveto (Second page) show
gsave 300 400 translate 90 rotate 1 0 0 setrgbcolor 0 0 moveto (ROT) show grestore
showpage
showpage
)";

class TextRecords : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new test::TempFolder;
    ASSERT_TRUE(test::MakePdf(kColourJob, Job()));
  }
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }
  static std::string Job() { return folder_->file("job.pdf"); }
  static test::TempFolder* folder_;
};
test::TempFolder* TextRecords::folder_ = nullptr;

const TextRecord* Find(const PageRecords& page, const std::string& text) {
  for (const TextRecord& r : page)
    if (r.Text == text) return &r;
  return nullptr;
}

TEST_F(TextRecords, KeepExactColoursAndSplitRunsByColour) {
  auto pages = ExtractTextRecords(Job());
  ASSERT_EQ(pages.size(), 3u);
  struct Case {
    const char* text;
    int r, g, b;
  };
  const Case cases[] = {
      {"Black text", 0, 0, 0},   {"Red", 255, 0, 0},   {"Command 021", 0, 2, 1}, {"EMAIL:a@b.example", 254, 1, 1},
      {"one two", 1, 2, 3},      {"Blueish", 51, 102, 153}, {"ABC", 0, 0, 0},   {"DEF", 255, 0, 0},
      {"GHI", 0, 0, 0},          {"Invoice", 0, 0, 0}, {"OVERDUE", 255, 0, 0},  {"amount 12.50", 0, 0, 0},
      {"Left", 0, 0, 0},         {"Right", 0, 0, 0},   {"Nearwhite", 250, 250, 250}, {"Spaced word", 0, 0, 255},
  };
  std::string all;
  for (const TextRecord& r : pages[0]) all += r.Text + "|";
  for (const Case& c : cases) {
    const TextRecord* r = Find(pages[0], c.text);
    ASSERT_NE(r, nullptr) << c.text << " in " << all;
    EXPECT_EQ(r->Red, c.r) << c.text;
    EXPECT_EQ(r->Green, c.g) << c.text;
    EXPECT_EQ(r->Blue, c.b) << c.text;
  }
  EXPECT_EQ(pages[0].size(), std::size(cases)) << all;
  EXPECT_TRUE(pages[2].empty());
}

TEST_F(TextRecords, PlaceRunsIn108thsOfAnInchFromTheTopLeft) {
  auto pages = ExtractTextRecords(Job());
  // "Red" in 20 pt Helvetica at x 72, baseline 842 - 690 = 152 pt from the top;
  // its advance is (722 + 556 + 556) / 1000 em.
  const TextRecord* red = Find(pages[0], "Red");
  ASSERT_NE(red, nullptr);
  EXPECT_EQ(red->Left, 108);
  EXPECT_NEAR(red->Right, (72 + 36.68) * 1.5, 1);
  EXPECT_LE(red->Top, 152 * 1.5 - 0.7 * 20 * 1.5);  // at least the cap height above the baseline
  EXPECT_GE(red->Top, 152 * 1.5 - 1.2 * 20 * 1.5);
  EXPECT_GT(red->Bottom, 152 * 1.5);                 // the descender below it
  EXPECT_LE(red->Bottom, 152 * 1.5 + 0.35 * 20 * 1.5);
  // Runs on one line follow each other left to right.
  const TextRecord* abc = Find(pages[0], "ABC");
  const TextRecord* def = Find(pages[0], "DEF");
  ASSERT_TRUE(abc && def);
  EXPECT_NEAR(def->Left, abc->Right, 1);
  EXPECT_EQ(def->Top, abc->Top);
  // A gap wider than an em starts a new run.
  const TextRecord* right = Find(pages[0], "Right");
  ASSERT_NE(right, nullptr);
  EXPECT_EQ(right->Left, 600);
  // Turned text: its rectangle stands upright; x grows with the baseline.
  const TextRecord* rot = Find(pages[1], "ROT");
  ASSERT_NE(rot, nullptr);
  EXPECT_EQ(rot->Red, 255);
  EXPECT_GT(rot->Bottom - rot->Top, rot->Right - rot->Left);
  EXPECT_NEAR(rot->Bottom, (842 - 400) * 1.5, 1);
  const TextRecord* second = Find(pages[1], "Second page");
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->Left, 150);
}

TEST_F(TextRecords, ExtractorWritesTheRecordsFileInTheAskedCharacterSet) {
  test::TempFolder work;
  ASSERT_TRUE(test::MakePdf("%!PS\n/Helvetica findfont dup length dict begin {1 index /FID ne {def} {pop pop} ifelse} "
                            "forall /Encoding ISOLatin1Encoding def currentdict end /HelvL exch definefont pop\n"
                            "/HelvL findfont 12 scalefont setfont 72 700 moveto (Gr\\374\\337e \\244) show showpage\n",
                            work.file("umlaut.pdf")));
  TextToolOutcome r = RunTextExtractor(SplitWindowsArguments(R"(-xml -enc UTF-8 -c "umlaut.pdf" "out")"), work.path());
  ASSERT_TRUE(r.Succeeded) << r.Messages;
  std::string text = test::ReadFile(work.file("out.xml"));
  EXPECT_EQ(text.substr(0, 8), "PAGE:1\r\n");
  EXPECT_NE(text.find(":RGB(0,0,0):Gr\xC3\xBC\xC3\x9F" "e \xC2\xA4\r\n"), std::string::npos) << text;
  r = RunTextExtractor(SplitWindowsArguments(R"(-xml -enc iso-8859-1 -c "umlaut.pdf" "latin")"), work.path());
  ASSERT_TRUE(r.Succeeded) << r.Messages;
  EXPECT_NE(test::ReadFile(work.file("latin.xml")).find(":Gr\xFC\xDF" "e \xA4\r\n"), std::string::npos);
  // "-" hands the same text back instead of writing a file.
  r = RunTextExtractor(SplitWindowsArguments(R"(-xml -enc iso-8859-1 -c "umlaut.pdf" -)"), work.path());
  ASSERT_TRUE(r.Succeeded) << r.Messages;
  EXPECT_EQ(r.StandardOutput, test::ReadFile(work.file("latin.xml")));
  EXPECT_FALSE(std::filesystem::exists(work.file("-.xml")));
  // ISO-8859-15 has the euro sign where 8859-1 has the currency sign.
  EXPECT_EQ(ConvertFromUtf8("\xE2\x82\xAC \xCE\xA9", "iso-8859-15"), "\xA4 ?");
}

// The document the page readers warm up on is a sound PDF: read with a
// warning, or without its text, it would warm nothing of what a job's reading
// goes through.
TEST(WarmUp, TheReadersReadASoundDocumentAndReadTheNextAsBefore) {
  test::TempFolder work;
  const std::string path = work.file("warm-up.pdf");
  std::ofstream(path, std::ios::binary) << WarmUpDocument();
  std::string warnings;
  const auto pages = ExtractTextRecords(path, "", &warnings, 1);
  EXPECT_EQ(warnings, "");
  ASSERT_EQ(pages.size(), 1u);
  ASSERT_EQ(pages[0].size(), 1u);
  EXPECT_EQ(pages[0][0].Text, "Scrivane ZORV 0123456789");
  EXPECT_EQ(pages[0][0].Blue, 102);
  WarmPageReaders();
  EXPECT_EQ(FormatTextRecords(ExtractTextRecords(path, "", nullptr, 4)), FormatTextRecords(pages));
  WarmPageReader();
  EXPECT_EQ(FormatTextRecords(ExtractTextRecords(path, "", nullptr, 1)), FormatTextRecords(pages));
}

// A document that carries scripts (one run on opening, one on a form
// field's keystrokes) is read and drawn as its pages, and the library
// brings neither a script engine nor an HTML parser into the process: it
// never runs a document's scripts, and loading those libraries cost every
// job.
TEST(Scripts, ADocumentsScriptsAreNeitherRunNorLoaded) {
  test::TempFolder work;
  const std::string path = work.file("scripted.pdf");
  ASSERT_TRUE(test::MakePdf(R"(%!PS
[ {Catalog} << /OpenAction << /S /JavaScript /JS (app.alert\('opened'\);) >> >> /PUT pdfmark
[ /_objdef {amount} /Subtype /Widget /Rect [72 600 300 630] /FT /Tx /T (amount) /V (12.50) /F 4
  /AA << /K << /S /JavaScript /JS (event.rc = false;) >> >> /ANN pdfmark
[ {Catalog} << /AcroForm << /Fields [ {amount} ] /NeedAppearances true >> >> /PUT pdfmark
/Helvetica findfont 20 scalefont setfont 72 720 moveto (Scripted invoice) show
showpage
)",
                            path));
  const auto pages = ExtractTextRecords(path, "", nullptr, 1);
  ASSERT_EQ(pages.size(), 1u);
  ASSERT_NE(Find(pages[0], "Scripted invoice"), nullptr);
  const PageRenderer renderer(path);
  EXPECT_GT(renderer.Render(0, 36).Width, 0);
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    EXPECT_EQ(line.find("libmujs"), std::string::npos) << line;
    EXPECT_EQ(line.find("libgumbo"), std::string::npos) << line;
  }
}

// Plain ASCII passes through only sets that write ASCII as it is.
TEST(CharacterSets, AsciiTextConvertsAsEveryOtherText) {
  struct Case {
    const char* utf8;
    const char* charset;
    std::string expected;
  };
  const Case cases[] = {
      {"REC(1,2,3,4):RGB(0,0,0):A b~", "iso-8859-1", "REC(1,2,3,4):RGB(0,0,0):A b~"},
      {"A b", "ISO-8859-15", "A b"},
      {"AB", "UTF-16LE", std::string("A\0B\0", 4)},
      {"A\xC3\xBC", "iso-8859-1", "A\xFC"},
      {"", "iso-8859-2", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ConvertFromUtf8(c.utf8, c.charset), c.expected) << c.utf8 << " " << c.charset;
}

TEST_F(TextRecords, ExtractorFailsCleanly) {
  test::TempFolder work;
  test::WriteFile(work.file("broken.pdf"), "%PDF-1.4\nthis is not a PDF\n");
  for (const char* params : {R"(-xml -enc UTF-8 -c "broken.pdf" "out")", R"(-xml -enc UTF-8 -c "missing.pdf" "out")",
                             R"(-xml -enc NO-SUCH-SET -c "broken.pdf" "out")", "-xml"}) {
    TextToolOutcome r = RunTextExtractor(SplitWindowsArguments(params), work.path());
    EXPECT_FALSE(r.Succeeded) << params;
    EXPECT_FALSE(fs::exists(work.file("out.xml"))) << params;
  }
}

TEST_F(TextRecords, PdfToTextModes) {
  test::TempFolder work;
  fs::copy_file(Job(), work.file("job.pdf"));
  TextToolOutcome r = RunPdfToText({"-raw", "job.pdf"}, work.path());
  ASSERT_TRUE(r.Succeeded) << r.Messages;
  std::string raw = test::ReadFile(work.file("job.txt"));
  EXPECT_EQ(std::count(raw.begin(), raw.end(), '\f'), 3);
  EXPECT_NE(raw.find("Black text\r\nRed\r\n"), std::string::npos) << raw;
  EXPECT_NE(raw.find("Second page"), std::string::npos);

  ASSERT_TRUE(RunPdfToText({"-raw", "-nopgbrk", "job.pdf", "nobreak.txt"}, work.path()).Succeeded);
  EXPECT_EQ(test::ReadFile(work.file("nobreak.txt")).find('\f'), std::string::npos);

  ASSERT_TRUE(RunPdfToText({"-layout", "job.pdf", "layout.txt"}, work.path()).Succeeded);
  std::string layout = test::ReadFile(work.file("layout.txt"));
  // "Left" and "Right" share a line, far apart.
  std::size_t left = layout.find("Left");
  ASSERT_NE(left, std::string::npos) << layout;
  std::size_t lineEnd = layout.find("\r\n", left);
  std::string line = layout.substr(left, lineEnd - left);
  EXPECT_NE(line.find("          Right"), std::string::npos) << line;

  r = RunPdfToText({"-layout", "missing.pdf"}, work.path());
  EXPECT_FALSE(r.Succeeded);
  EXPECT_FALSE(fs::exists(work.file("missing.txt")));
}

}  // namespace
}  // namespace zorv::pdftext
