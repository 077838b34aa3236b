// Where the renderer places characters: cursor positioning in all units,
// line spacing, margins, wrap, page breaks, fonts and symbol sets.
#include <gtest/gtest.h>

#include "platform/pcl_test_support.h"

namespace zorv::test {
namespace {

using pcl::FontFamily;

// Letter portrait: the logical page starts 18 pt from the sheet's left edge,
// the top margin is 36 pt, lines are 12 pt apart and the first baseline lies
// three quarters of a line below the top margin.
constexpr double kLeft = 18.0;
constexpr double kFirstLine = 45.0;

// Coordinates are in points from the top left corner of the sheet; pcl is what is sent before the
// one character that is printed.
struct PositionCase {
  const char* name;
  std::string pcl;
  double x, y;
};

TEST(PclTextLayout, CursorPositioningInEveryUnitPlacesTheNextCharacter) {
  // Dots are 300 to the inch unless the unit of measure is set, so 300 dots are 72 pt; decipoints
  // are 720 to the inch. Vertical positions count from the top margin at 36 pt: 600 dots down is
  // 36 + 144 = 180. Row 5 lands on its baseline, 5.75 lines of 12 pt below the margin, and 10
  // columns of 7.2 pt make 72.
  const PositionCase cases[] = {
      {"home", "", kLeft, kFirstLine},
      {"dots", Esc("*p300x600Y"), kLeft + 72, 36 + 144},
      {"decipoints", Esc("&a720h360V"), kLeft + 72, 36 + 36},
      {"columns and rows", Esc("&a10c5R"), kLeft + 72, 36 + 5.75 * 12},
      {"relative dots", Esc("*p300x600Y") + Esc("*p+150X") + Esc("*p-300Y"), kLeft + 108, 36 + 72},
      {"relative decipoints", Esc("&a720H") + Esc("&a-360H"), kLeft + 36, kFirstLine},
      {"relative rows", Esc("&a+2R"), kLeft, kFirstLine + 24},
      {"unit of measure 600", Esc("&u600D") + Esc("*p600x600Y"), kLeft + 72, 36 + 72},
      {"top margin zero", Esc("&l0E") + Esc("*p0x0Y"), kLeft, 0},
      {"combined sequence", Esc("*p150x150Y"), kLeft + 36, 36 + 36},
      {"beyond the page is clamped", Esc("*p99999999x99999999Y"), kLeft + 576, 792},
      {"push and pop", Esc("*p300x300Y") + Esc("&f0S") + Esc("*p900x900Y") + Esc("&f1S"), kLeft + 72, 36 + 72},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The A shows where the commands left the cursor, since a cursor move by itself leaves no
    // mark.
    Rendered r = Interpret(c.pcl + "A");
    ASSERT_EQ(r.pages.size(), 1u);
    auto chars = CharsOf(r.pages[0]);
    if (std::string(c.name) == "beyond the page is clamped") {
      EXPECT_TRUE(chars.empty());  // a character that does not fit the logical page is not printed
      continue;
    }
    ASSERT_EQ(chars.size(), 1u);
    EXPECT_NEAR(chars[0].x, c.x, 0.01);
    EXPECT_NEAR(chars[0].y, c.y, 0.01);
  }
}

TEST(PclTextLayout, PaperAndOrientationSetTheSheetAndTheLogicalPage) {
  struct Case {
    const char* name;
    std::string pcl;
    pcl::JobDefaults defaults;
    double width, height, x;
  };
  pcl::JobDefaults a4;
  a4.paper = pcl::PaperSize::A4;
  pcl::JobDefaults a4Landscape = a4;
  a4Landscape.landscape = true;
  // Sizes and left offsets come out as whole dots at 300 per inch: A4 is 2480 by 3507 dots, which
  // gives 595.2 by 841.68 pt rather than 595 by 842. The left offset is 75 dots (18 pt) on
  // portrait letter, 71 (17.04 pt) on portrait A4, and 60 and 59 dots in landscape.
  const Case cases[] = {
      {"letter", "", {}, 612, 792, 18},
      {"A4 from the command", Esc("&l26A"), {}, 595.2, 841.68, 17.04},
      {"A4 from the job defaults", "", a4, 595.2, 841.68, 17.04},
      {"letter landscape", Esc("&l1O"), {}, 792, 612, 14.4},
      {"A4 landscape from the job defaults", "", a4Landscape, 841.68, 595.2, 14.16},
      {"in-stream job control", "\x1b%-12345X@PJL SET PAPER=A4\r\n@PJL ENTER LANGUAGE=PCL\r\n", {}, 595.2, 841.68, 17.04},
      {"legal", Esc("&l3A"), {}, 612, 1008, 18},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rendered r = Interpret(c.pcl + "A", c.defaults);
    ASSERT_EQ(r.pages.size(), 1u);
    EXPECT_NEAR(r.pages[0].width, c.width, 0.01);
    EXPECT_NEAR(r.pages[0].height, c.height, 0.01);
    auto chars = CharsOf(r.pages[0]);
    ASSERT_EQ(chars.size(), 1u);
    EXPECT_NEAR(chars[0].x, c.x, 0.01);
  }
}

TEST(PclTextLayout, LineSpacingAndLineEnds) {
  struct Case {
    const char* name;
    std::string pcl;
    double bx, by;  // where B lands
  };
  // Changing the line spacing does not move the cursor, so the first baseline stays at 45 pt and
  // only the step to B changes: 72 / 8 = 9 pt, or 12/48 inch = 18 pt. HMI 6 is 6/120 inch = 3.6
  // pt. In the wrap case a margin at column 1 leaves room for A in column 0 and X in column 1, and
  // B goes to the next line.
  const Case cases[] = {
      {"CR LF", "A\r\nB", kLeft, kFirstLine + 12},
      {"8 lines per inch", Esc("&l8D") + "A\r\nB", kLeft, kFirstLine + 9},
      {"VMI in 1/48 inch", Esc("&l12C") + "A\r\nB", kLeft, kFirstLine + 18},
      {"half line feed", "A" + Esc("=") + "B", kLeft + 7.2, kFirstLine + 6},
      {"LF alone keeps the column", "A\nB", kLeft + 7.2, kFirstLine + 12},
      {"LF as CR LF", Esc("&k2G") + "A\nB", kLeft, kFirstLine + 12},
      {"CR as CR LF", Esc("&k1G") + "A\rB", kLeft, kFirstLine + 12},
      {"tab", "A\tB", kLeft + 8 * 7.2, kFirstLine},
      {"backspace overstrikes", "A\bB", kLeft, kFirstLine},
      {"left margin", Esc("&a5L") + "A\r\nB", kLeft + 36, kFirstLine + 12},
      {"HMI in 1/120 inch", Esc("&k6H") + "AB", kLeft + 3.6, kFirstLine},
      {"wrap at the right margin", Esc("&s0C") + Esc("&a1M") + "AXB", kLeft, kFirstLine + 12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rendered r = Interpret(c.pcl);
    ASSERT_EQ(r.pages.size(), 1u);
    auto chars = CharsOf(r.pages[0]);
    ASSERT_FALSE(chars.empty());
    // B ends every input, so the last character placed is the one to locate.
    EXPECT_EQ(chars.back().code, U'B');
    EXPECT_NEAR(chars.back().x, c.bx, 0.01);
    EXPECT_NEAR(chars.back().y, c.by, 0.01);
  }
}

TEST(PclTextLayout, WithoutWrapCharactersPastTheRightMarginAreDropped) {
  // Columns count from 0, so a right margin at column 9 leaves room for ten characters, A to J; K
  // and L are lost.
  Rendered r = Interpret(Esc("&a9M") + "ABCDEFGHIJKL");
  EXPECT_EQ(TextOf(r.pages[0]), "ABCDEFGHIJ");
}

TEST(PclTextLayout, PageBreaks) {
  auto lines = [](int n) {
    std::string s;
    for (int i = 1; i <= n; ++i) s += "L" + std::to_string(i) + "\r\n";
    return s;
  };
  struct Case {
    const char* name;
    std::string pcl;
    std::vector<std::string> pageStarts;  // text each page begins with
  };
  const Case cases[] = {
      {"text length of 60 lines on letter", lines(61), {"L1L2", "L61"}},
      {"perforation skip off fills the sheet", Esc("&l0L") + lines(64), {"L1L2", "L64"}},
      {"top margin and text length", Esc("&l6e10F") + Esc("&a0R") + lines(11), {"L1L2", "L11"}},
      {"form feed", "one\fTWO", {"one", "TWO"}},
      {"reset ejects a marked page", "one" + Esc("E") + "TWO", {"one", "TWO"}},
      {"reset after a form feed adds no page", Esc("E") + "one\f" + Esc("E"), {"one"}},
      {"form feed on an empty page gives a blank page", "\f\fthree", {"", "", "three"}},
      {"an empty job is one blank page", "", {""}},
      {"universal exit ends a job", "one\x1b%-12345X@PJL ENTER LANGUAGE=PCL\r\ntwo", {"one", "two"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rendered r = Interpret(c.pcl);
    ASSERT_EQ(r.pages.size(), c.pageStarts.size());
    for (std::size_t i = 0; i < c.pageStarts.size(); ++i)
      EXPECT_EQ(TextOf(r.pages[i]).substr(0, c.pageStarts[i].size()), c.pageStarts[i]) << "page " << i + 1;
  }
  // The first line of a new page sits where the first line of the first did.
  Rendered r = Interpret(lines(61));
  EXPECT_NEAR(CharsOf(r.pages[1])[0].y, kFirstLine, 0.01);
}

TEST(PclTextLayout, FontSelectionByAttributes) {
  struct Case {
    const char* name;
    std::string pcl;
    FontFamily family;
    bool bold, italic;
    double size;
    double advance;  // from A to B
  };
  // Fixed-pitch text is sized from its pitch: p characters per inch give 120 / p points and a step
  // of 72 / p, so 12 pitch is 10 pt with steps of 6, and the 8.5 pt asked for at 16.67 pitch gives
  // way to about 7.2. Proportional text keeps the height asked for, and HalfEmMetrics makes the
  // step half of it: 14 pt gives 7.
  const Case cases[] = {
      {"default Courier 10 pitch", "", FontFamily::Mono, false, false, 12, 7.2},
      {"12 pitch", Esc("(s12H"), FontFamily::Mono, false, false, 10, 6},
      {"line printer 16.67 pitch", Esc("(s0p16.67h8.5v0T"), FontFamily::Mono, false, false, 120 / 16.67, 72 / 16.67},
      {"pitch mode compressed", Esc("&k2S"), FontFamily::Mono, false, false, 120 / 16.67, 72 / 16.67},
      {"fixed spacing wins over the typeface", Esc("(s0p10h16602T"), FontFamily::Mono, false, false, 12, 7.2},
      {"Arial 14 point", Esc("(s1p14v0s0b16602T"), FontFamily::Sans, false, false, 14, 7},
      {"Univers bold", Esc("(s1p10v3b4148T"), FontFamily::Sans, true, false, 10, 5},
      {"CG Times italic", Esc("(s1p12v1s0b4101T"), FontFamily::Serif, false, true, 12, 6},
      {"Times New Roman bold italic", Esc("(s1p9v1s3b16901T"), FontFamily::Serif, true, true, 9, 4.5},
      {"secondary font by shift out", Esc(")s1p20v16602T") + "\x0e", FontFamily::Sans, false, false, 20, 10},
      {"shift in returns to the primary", Esc(")s1p20v16602T") + "\x0e\x0f", FontFamily::Mono, false, false, 12, 7.2},
      {"default font", Esc("(s1p20v16602T") + Esc("(3@"), FontFamily::Mono, false, false, 12, 7.2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rendered r = Interpret(c.pcl + "AB");
    auto chars = CharsOf(r.pages[0]);
    // Font commands and the shift codes print nothing, so A and B are the only characters.
    ASSERT_EQ(chars.size(), 2u);
    EXPECT_EQ(chars[0].font.family, c.family);
    EXPECT_EQ(chars[0].font.bold, c.bold);
    EXPECT_EQ(chars[0].font.italic, c.italic);
    EXPECT_NEAR(chars[0].size, c.size, 0.01);
    EXPECT_NEAR(chars[1].x - chars[0].x, c.advance, 0.01);
  }
}

TEST(PclTextLayout, SymbolSetsMapTheBytesOfText) {
  struct Case {
    const char* name;
    std::string pcl;
    char32_t expected;
  };
  // The first two cases select no symbol set and so get Roman-8. In the last case the count of 1
  // in the transparent data command makes the following byte 0x0D text instead of a carriage
  // return.
  const Case cases[] = {
      {"Roman-8 u umlaut", "\xcf", U'\u00fc'},
      {"Roman-8 0xFC is a black square", "\xfc", U'\u25a0'},
      {"Windows 1252 u umlaut", Esc("(19U") + "\xfc", U'\u00fc'},
      {"Windows 1252 euro", Esc("(19U") + "\x80", U'\u20ac'},
      {"PC-8 u umlaut", Esc("(10U") + "\x81", U'\u00fc'},
      {"PC-8 box drawing", Esc("(10U") + "\xc4", U'\u2500'},
      {"ISO 8859-1", Esc("(0N") + "\xe9", U'\u00e9'},
      {"PC-850", Esc("(12U") + "\xd5", U'\u0131'},
      {"transparent data prints a control code of PC-8", Esc("(10U") + Esc("&p1X") + "\x0d", U'\u266a'},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rendered r = Interpret(c.pcl);
    auto chars = CharsOf(r.pages[0]);
    ASSERT_EQ(chars.size(), 1u);
    EXPECT_EQ(chars[0].code, c.expected);
  }
}

TEST(PclTextLayout, UnderlineRunsUnderThePrintedText) {
  Rendered r = Interpret(Esc("&d0D") + "AB" + Esc("&d@") + "C");
  // Stays null when the page holds no rectangle, which the assertion catches before a field is
  // read; with several rectangles the last one counts.
  const pcl::FilledRect* line = nullptr;
  for (const auto& item : r.pages[0].items)
    if (const auto* rect = std::get_if<pcl::FilledRect>(&item)) line = rect;
  ASSERT_NE(line, nullptr);
  EXPECT_NEAR(line->x, kLeft, 0.01);
  EXPECT_NEAR(line->width, 14.4, 0.01);  // two characters, not the third
  EXPECT_NEAR(line->y, kFirstLine + 1.2, 0.01);
  EXPECT_NEAR(line->height, 0.72, 0.01);
}

TEST(PclTextLayout, DisplayFunctionsPrintEscapeSequencesAsText) {
  // Between ESC Y and ESC Z the ESC E prints only its letter, and neither ESC Y nor ESC Z leaves a
  // character. Were the reset obeyed, it would eject the page marked by A and give two pages.
  Rendered r = Interpret(Esc("Y") + "A" + Esc("E") + Esc("Z") + "B");
  ASSERT_EQ(r.pages.size(), 1u);  // the ESC E shown, not obeyed
  EXPECT_EQ(TextOf(r.pages[0]), "AEB");
}

}  // namespace
}  // namespace zorv::test
