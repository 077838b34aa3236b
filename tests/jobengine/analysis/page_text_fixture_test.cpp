// Page text records of a PDF made at test time from PostScript, through the
// text extractor and the sorting of document analysis: exact colours,
// rectangles in 108 units per inch from the top left, and reading order.
#include <gtest/gtest.h>

#include "core/core_fixture.h"
#include "jobengine/conversion/conversion.h"
#include "jobengine/analysis/document_analysis.h"
#include "jobengine/analysis/page_text_records.h"
#include "pdf_fixtures.h"

namespace zorv::test {
namespace {

using Lines = std::vector<std::string>;

// An A4 page (842 pt high). Each run: colour, font size, x, baseline y, text.
// Line 1: "Invoice" in 14 pt and its number in 10 pt on one baseline.
// Line 2: a red run left of a black one. Then the command colours, a
// near-white run, and a second page.
const char* kDocument =
    "%!PS\n<< /PageSize [595 842] >> setpagedevice\n"
    "/F { /Helvetica findfont exch scalefont setfont } def\n"
    "/C { 255 div 3 1 roll 255 div 3 1 roll 255 div 3 1 roll setrgbcolor } def\n"
    "14 F 0 0 0 C 72 700 moveto (Invoice) show\n"
    "10 F 0 0 0 C 300 700 moveto (4711) show\n"
    "10 F 255 0 0 C 72 650 moveto (red) show\n"
    "10 F 0 0 0 C 300 650 moveto (black) show\n"
    "10 F 0 2 1 C 72 600 moveto (CLIENT-17) show\n"
    "10 F 254 1 1 C 72 550 moveto (anna@example.com) show\n"
    "10 F 250 250 250 C 300 550 moveto (faint) show\n"
    "showpage\n"
    "12 F 0 0 0 C 72 100 moveto (Page two) show showpage\n";

class PageTextFixtureTest : public CoreTest {
 protected:
  void SetUp() override {
    rt.job.folders.PortTempFolder = home.file("ZORVTemp/port01");
    std::filesystem::create_directories(rt.job.folders.PortTempFolder);
    rt.job.identity.UserName = "anna";
    rt.job.identity.PostScriptData = true;
    rt.job.CurrentLanguage = "EN";
    rt.job.PdfQualityText = "prepress";
    ASSERT_TRUE(MakePdf(kDocument, JobPdfPath(rt, rt.job)));
  }

  Lines Sorted(bool coloursInKey) {
    rt.settings.setChecked(S::SortOnRGBValues_Checked, coloursInKey);
    rt.job.DocumentPageCount = 0;
    Lines sorted;
    AnalysisOptions options;
    options.SortedRecords = &sorted;
    AnalyseDocument(rt, options);
    return sorted;
  }

  static const TextRecord* Find(const std::vector<TextRecord>& records, const std::string& text) {
    for (const TextRecord& r : records)
      if (r.Text == text) return &r;
    return nullptr;
  }
};

TEST_F(PageTextFixtureTest, ColoursAreExactAndRectanglesAreWherePostScriptPutThem) {
  const Lines sorted = Sorted(false);
  EXPECT_EQ(rt.job.DocumentPageCount, 2);
  std::vector<TextRecord> records;
  for (const std::string& line : sorted)
    if (!IsPageLine(line)) records.push_back(ReadTextRecord(line));
  ASSERT_EQ(records.size(), 8u) << ::testing::PrintToString(sorted);

  struct Expected {
    const char* text;
    int red, green, blue;
    double x, baseline, size;
    int page;
  };
  const Expected expected[] = {
      {"Invoice", 0, 0, 0, 72, 700, 14, 1},         {"4711", 0, 0, 0, 300, 700, 10, 1},
      {"red", 255, 0, 0, 72, 650, 10, 1},           {"black", 0, 0, 0, 300, 650, 10, 1},
      {"CLIENT-17", 0, 2, 1, 72, 600, 10, 1},       {"anna@example.com", 254, 1, 1, 72, 550, 10, 1},
      {"faint", 250, 250, 250, 300, 550, 10, 1},    {"Page two", 0, 0, 0, 72, 100, 12, 2},
  };
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.text);
    const TextRecord* r = Find(records, e.text);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->Red, e.red);
    EXPECT_EQ(r->Green, e.green);
    EXPECT_EQ(r->Blue, e.blue);
    // 1.5 units per point, y from the top of the 842 pt page.
    const double left = e.x * 1.5, baseline = (842 - e.baseline) * 1.5;
    EXPECT_NEAR(r->Left, left, 1.0);
    EXPECT_GT(r->Right, r->Left);
    EXPECT_LE(r->Top, baseline - 0.6 * e.size * 1.5);  // capitals and digits reach above 0.6 em
    EXPECT_GE(r->Top, baseline - 1.1 * e.size * 1.5);
    EXPECT_GE(r->Bottom, baseline - 1);
    EXPECT_LE(r->Bottom, baseline + 0.35 * e.size * 1.5);
  }
  // "4711" in 10 pt Helvetica is 4 x 0.556 em wide.
  EXPECT_NEAR(Find(records, "4711")->Right - Find(records, "4711")->Left, 4 * 5.56 * 1.5, 1.5);
}

TEST_F(PageTextFixtureTest, ReadingOrderWithAndWithoutColours) {
  auto texts = [](const Lines& sorted) {
    Lines out;
    for (const std::string& line : sorted) out.push_back(IsPageLine(line) ? line : ReadTextRecord(line).Text);
    return out;
  };
  // The 10 pt number stands lower than "Invoice" reaches, yet joins its line
  // and follows it by its left edge.
  EXPECT_EQ(texts(Sorted(false)), (Lines{"PAGE:1", "Invoice", "4711", "red", "black", "CLIENT-17", "anna@example.com",
                                         "faint", "PAGE:2", "Page two"}));
  // With colours in the key a line orders by colour first, and near-white
  // text reads as near black.
  const Lines coloured = Sorted(true);
  EXPECT_EQ(texts(coloured), (Lines{"PAGE:1", "Invoice", "4711", "black", "red", "CLIENT-17", "faint",
                                    "anna@example.com", "PAGE:2", "Page two"}));
  bool inverted = false;
  for (const std::string& line : coloured) inverted = inverted || line.find("RGB(5,5,5):faint") != std::string::npos;
  EXPECT_TRUE(inverted) << ::testing::PrintToString(coloured);
}

}  // namespace
}  // namespace zorv::test
