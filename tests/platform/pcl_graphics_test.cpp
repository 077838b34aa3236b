// Colour, rules and fills, raster graphics, macros and the parts of a job in
// other printer languages.
#include <gtest/gtest.h>

#include "platform/pcl/pcl_colour.h"
#include "platform/pcl/pcl_raster.h"
#include "platform/pcl_test_support.h"

namespace zorv::test {
namespace {

using pcl::Rgb;

// Feeds short PCL jobs to the interpreter and checks what each page then holds: coloured
// characters, filled rectangles, raster images and the notes on skipped data. RectsOf and ImagesOf
// pick one kind of item from a page in its stored order and return pointers into that page, so the
// Rendered value must outlive them. Positions are in points: a dot is 0.24, and the default page
// starts 18 from the left and 36 from the top. Raster rows are also decoded on their own, without
// a job around them.
std::vector<const pcl::FilledRect*> RectsOf(const pcl::Page& page) {
  std::vector<const pcl::FilledRect*> rects;
  for (const auto& item : page.items)
    if (const auto* r = std::get_if<pcl::FilledRect>(&item)) rects.push_back(r);
  return rects;
}

std::vector<const pcl::RasterImage*> ImagesOf(const pcl::Page& page) {
  std::vector<const pcl::RasterImage*> images;
  for (const auto& item : page.items)
    if (const auto* r = std::get_if<pcl::RasterImage>(&item)) images.push_back(r);
  return images;
}

// Colours are fractions from 0 to 1. The narrow tolerance matters for values such as 254 / 255,
// which would fail if they were rounded to a few digits on the way.
void ExpectColour(const Rgb& actual, const Rgb& expected) {
  EXPECT_NEAR(actual.r, expected.r, 1e-9);
  EXPECT_NEAR(actual.g, expected.g, 1e-9);
  EXPECT_NEAR(actual.b, expected.b, 1e-9);
}

// Configure image data, short form: colour space, encoding, bits per index, bits per primary.
std::string Cid(char space, char encoding, char bitsPerIndex) {
  // The W carries the length of the data that follows, so exactly six bytes must come after it.
  // The brace list keeps a zero byte, where a plain string literal would end at it.
  return Esc("*v6W") + std::string{space, encoding, bitsPerIndex, 8, 8, 8};
}

TEST(PclColour, TextKeepsTheColourTheJobSelected) {
  struct Case {
    const char* name;
    std::string pcl;
    Rgb expected;
  };
  // The shading cases expect 0.55 for both 50 and 45 percent, and the rule test below expects 0.85
  // for 20: shades fall into bands and are not simply one minus the percentage.
  const Case cases[] = {
      {"default black", "", {0, 0, 0}},
      {"RGB palette red", Esc("*r-3U") + Esc("*v1S"), {1, 0, 0}},
      {"RGB palette blue", Esc("*r-3U") + Esc("*v4S"), {0, 0, 1}},
      {"CMY palette cyan", Esc("*r3U") + Esc("*v1S"), {0, 1, 1}},
      {"configured palette with an exact command colour",
       Cid(0, 1, 8) + Esc("*v254a1b1c5I") + Esc("*v5S"), {254.0 / 255, 1.0 / 255, 1.0 / 255}},
      {"configured palette, another entry", Cid(0, 1, 8) + Esc("*v1a2b3c9I") + Esc("*v9S"), {1.0 / 255, 2.0 / 255, 3.0 / 255}},
      {"simple palettes cannot be changed", Esc("*r-3U") + Esc("*v254a1b1c1I") + Esc("*v1S"), {1, 0, 0}},
      {"the foreground is taken when selected",
       Cid(0, 1, 8) + Esc("*v10a20b30c3I") + Esc("*v3S") + Esc("*v0a0b0c3I"), {10.0 / 255, 20.0 / 255, 30.0 / 255}},
      {"palette pop restores the earlier palette",
       Esc("*p0P") + Esc("*r-3U") + Esc("*p1P") + Esc("*v1S"), {0, 0, 0}},
      {"shaded text", Esc("*c50G") + Esc("*v2T"), {0.55, 0.55, 0.55}},
      {"white text", Esc("*v1T"), {1, 1, 1}},
      {"reset returns to black", Esc("*r-3U") + Esc("*v1S") + "x" + Esc("E"), {0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The added T is the probe: it prints with whatever colour the job has left selected, even
    // when the job itself prints nothing.
    Rendered r = Interpret(c.pcl + "T");
    // The last character of the last page is the probe. The reset case prints an x first and then
    // resets, so the first page may hold text from before the reset.
    auto chars = CharsOf(r.pages.back());
    ASSERT_FALSE(chars.empty());
    ExpectColour(chars.back().colour, c.expected);
  }
}

TEST(PclColour, ColourChangesInsideALineSplitTheRun) {
  Rendered r = Interpret(Esc("*r-3U") + "Invoice " + Esc("*v1S") + "OVERDUE" + Esc("*v0S") + " 12.50");
  auto chars = CharsOf(r.pages[0]);
  // "Invoice " has 8 characters, "OVERDUE" 7 and " 12.50" 6, together 21. The checks below look at
  // both sides of each change: 7 and 8, then 14 and 15.
  ASSERT_EQ(chars.size(), 21u);
  ExpectColour(chars[7].colour, {0, 0, 0});
  ExpectColour(chars[8].colour, {1, 0, 0});
  ExpectColour(chars[14].colour, {1, 0, 0});
  ExpectColour(chars[15].colour, {0, 0, 0});
}

TEST(PclRules, RectanglesAtTheCursor) {
  struct Case {
    const char* name;
    std::string pcl;
    double x, y, w, h;
    Rgb colour;
  };
  // Dots convert as 18 + 300 * 0.24 = 90 across and 36 + 300 * 0.24 = 108 down, while h and v
  // sizes are tenths of a point, so 720 gives 72. Cases without a vertical position start at 45,
  // the first baseline, 9 points below the top margin. The clipped rule starts at dot 2300 and is
  // 300 wide, but the logical page ends at dot 2400, so 100 dots remain.
  const Case cases[] = {
      {"rule in dots", Esc("*p300x300Y") + Esc("*c600a3b0P"), 90, 108, 144, 0.72, {0, 0, 0}},
      {"box in decipoints", Esc("*p300x300Y") + Esc("*c720h360v0P"), 90, 108, 72, 36, {0, 0, 0}},
      {"20 percent shading", Esc("*p0x0Y") + Esc("*c300a300b20g2P"), 18, 36, 72, 72, {0.85, 0.85, 0.85}},
      {"erase to white", Esc("*c300a300b1P"), 18, 45, 72, 72, {1, 1, 1}},
      {"rule in the foreground colour", Esc("*r-3U") + Esc("*v2S") + Esc("*c300a3b0P"), 18, 45, 72, 0.72, {0, 1, 0}},
      {"current pattern", Esc("*c45G") + Esc("*v2T") + Esc("*c300a3b5P"), 18, 45, 72, 0.72, {0.55, 0.55, 0.55}},
      {"clipped at the page edge", Esc("*p2300x0Y") + Esc("*c300a3b0P"), 18 + 2300 * 0.24, 36, 100 * 0.24, 0.72, {0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rendered r = Interpret(c.pcl);
    auto rects = RectsOf(r.pages[0]);
    // Exactly one rectangle must come out: the clipped one is shortened, not dropped, and erasing
    // to white still records a white fill.
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_NEAR(rects[0]->x, c.x, 0.01);
    EXPECT_NEAR(rects[0]->y, c.y, 0.01);
    EXPECT_NEAR(rects[0]->width, c.w, 0.01);
    EXPECT_NEAR(rects[0]->height, c.h, 0.01);
    ExpectColour(rects[0]->colour, c.colour);
  }
  // A rectangle does not move the cursor.
  Rendered r = Interpret(Esc("*c300a300b0P") + "A");
  EXPECT_NEAR(CharsOf(r.pages[0])[0].x, 18, 0.01);
}

TEST(PclRaster, RowDecompression) {
  using pcl::RasterRow;
  struct Case {
    const char* name;
    int mode;
    std::string data;
    RasterRow seed;
    RasterRow expected;
  };
  // In run length data the first byte counts the extra repeats, so 02 AA gives three AA. In
  // PackBits 02 announces three literal bytes, and FE is -2, which repeats the next byte three
  // times. In a delta row the top three bits of a command are the byte count less one and the low
  // five the offset: 20 replaces two bytes at 0, then 02 skips two more and writes one at 4, past
  // the end of the four-byte seed.
  const Case cases[] = {
      {"unencoded", 0, "\xf0\x0f", {}, {0xF0, 0x0F}},
      {"run length", 1, std::string("\x02\xaa\x00\x55", 4), {}, {0xAA, 0xAA, 0xAA, 0x55}},
      {"PackBits literal and repeat", 2, "\x02\x01\x02\x03\xfe\x07", {}, {1, 2, 3, 7, 7, 7}},
      {"PackBits no-op", 2, std::string("\x80\x00\x09", 3), {}, {9}},
      {"delta row replaces and extends", 3, std::string("\x20\x0a\x0b\x02\x0c", 5), {0, 0, 0, 0}, {0x0A, 0x0B, 0, 0, 0x0C}},
      {"delta row keeps the seed", 3, std::string("\x00\x01", 2), {5, 6, 7}, {1, 6, 7}},
      {"empty delta row repeats the seed", 3, "", {5, 6, 7}, {5, 6, 7}},
      {"truncated PackBits", 2, "\x05\x01", {}, {1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RasterRow row;
    // The seed is the previous row, which only the delta mode cases here fill. The 1000 is the
    // most bytes a row may have, far above what these cases produce.
    ASSERT_TRUE(pcl::DecodeRasterRow(c.mode, c.data, c.seed, row, 1000));
    EXPECT_EQ(row, c.expected);
  }
  // Offsets past 30 continue in further bytes: 31 + 255 + 1.
  RasterRow row;
  pcl::DecodeRasterRow(3, std::string("\x1f\xff\x01\x42", 4), {}, row, 1000);
  // The offset is 287, so the one new byte sits at index 287 and the row has 288 bytes, with the
  // gap before it filled although the seed is empty.
  ASSERT_EQ(row.size(), 288u);
  EXPECT_EQ(row[287], 0x42);
  // Rows never grow past their bound, whatever the data says.
  pcl::DecodeRasterRow(1, std::string(200, '\xff'), {}, row, 16);
  // The data is 100 pairs that each ask for 256 bytes, so the bound of 16 is reached within the
  // first pair.
  EXPECT_EQ(row.size(), 16u);
  // A mode this function does not decode is reported by its result, so the caller has to check it.
  EXPECT_FALSE(pcl::DecodeRasterRow(5, "x", {}, row, 16));
}

TEST(PclRaster, PicturePlacedAtTheCursorAndTheCursorMovesBelowIt) {
  // Three rows, each in another mode: plain, then PackBits, then delta. The forms b2m3W and b3m2W
  // combine two commands, so the mode must take effect before the data block of the same sequence
  // is read. The r1A starts the picture at the cursor and not at the left edge.
  std::string pcl = Esc("*t300R") + Esc("*p300x300Y") + Esc("*r1A") + Esc("*b0M") + Esc("*b2W") + "\xf0\x0f" +
                    Esc("*b2m3W") + std::string("\x01\xff\x00", 3) + Esc("*b3m2W") + std::string("\x00\xaa", 2) + Esc("*rB") + "A";
  Rendered r = Interpret(pcl);
  auto images = ImagesOf(r.pages[0]);
  ASSERT_EQ(images.size(), 1u);
  const auto& img = *images[0];
  // One bit per pixel with no palette chosen gives a mask, whose bytes hold eight pixels: two
  // bytes a row make the width of 16 below.
  EXPECT_TRUE(img.mask);
  EXPECT_NEAR(img.x, 90, 0.01);
  EXPECT_NEAR(img.y, 108, 0.01);
  EXPECT_NEAR(img.pixelWidth, 0.24, 1e-9);
  EXPECT_EQ(img.width, 16);
  EXPECT_EQ(img.height, 3);
  // Mode 2: a literal of two bytes; mode 3 then changes the first byte of that row.
  EXPECT_EQ(img.pixels, (std::vector<std::uint8_t>{0xF0, 0x0F, 0xFF, 0x00, 0xAA, 0x00}));
  auto chars = CharsOf(r.pages[0]);
  ASSERT_EQ(chars.size(), 1u);
  // The letter printed after the picture shows where the cursor went: back at the picture's left
  // edge, and down by three rows of 0.24.
  EXPECT_NEAR(chars[0].x, 90, 0.01);
  EXPECT_NEAR(chars[0].y, 108 + 3 * 0.24, 0.01);
}

TEST(PclRaster, ColourPlanesGoThroughThePalette) {
  // Three planes make one row: V sends a plane and stays on the row, W sends the last one and ends
  // it. Each plane adds one bit to the index, lowest first. The bytes 80, 40 and 20 set the first,
  // second and third pixel, giving the indexes 1, 2 and 4.
  std::string pcl = Esc("*r-3U") + Esc("*t150R") + Esc("*r0A") + Esc("*b1V") + "\x80" + Esc("*b1V") + "\x40" +
                    Esc("*b1W") + "\x20" + Esc("*rB");
  Rendered r = Interpret(pcl);
  auto images = ImagesOf(r.pages[0]);
  ASSERT_EQ(images.size(), 1u);
  ASSERT_FALSE(images[0]->mask);
  ASSERT_EQ(images[0]->width, 8);
  // Colour images have four bytes per pixel, the last one opacity. The lambda holds images by
  // reference, so after the reassignment below it reads the second picture.
  auto pixel = [&](int x) { return std::vector<int>(images[0]->pixels.begin() + x * 4, images[0]->pixels.begin() + x * 4 + 4); };
  EXPECT_EQ(pixel(0), (std::vector<int>{255, 0, 0, 255}));  // index 1: red
  EXPECT_EQ(pixel(1), (std::vector<int>{0, 255, 0, 255}));  // index 2: green
  EXPECT_EQ(pixel(2), (std::vector<int>{0, 0, 255, 255}));  // index 4: blue
  EXPECT_EQ(pixel(3), (std::vector<int>{0, 0, 0, 255}));    // index 0: black
  // The 24-bit direct form.
  std::string direct = Cid(0, 3, 8) + Esc("*r0A") + Esc("*b6W") + "\x10\x20\x30\xff\xff\xff" + Esc("*rB");
  // This replaces the pages that the pointers in images refer to, so images must be filled again
  // before pixel is called.
  r = Interpret(direct);
  images = ImagesOf(r.pages[0]);
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0]->width, 2);
  EXPECT_EQ(pixel(0), (std::vector<int>{0x10, 0x20, 0x30, 255}));
  EXPECT_EQ(pixel(1)[3], 0);  // white lets the paper through
}

TEST(PclRaster, TextEndsRasterGraphicsAndYOffsetSkipsRows) {
  // The job never sends the end raster command: the letter A alone must close the picture. One
  // row, two skipped and one more give the height of 4, with the skipped rows blank.
  Rendered r = Interpret(Esc("*t300R") + Esc("*r0A") + Esc("*b1W") + "\xff" + Esc("*b2Y") + Esc("*b1W") + "\x81" + "A");
  auto images = ImagesOf(r.pages[0]);
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0]->height, 4);
  EXPECT_EQ(images[0]->pixels, (std::vector<std::uint8_t>{0xFF, 0, 0, 0x81}));
}

TEST(PclMacros, DefinitionsPrintOnlyWhenRun) {
  // The sequence picks macro number 7, starts the definition with 0X and ends it with 1X. The text
  // moves to the page origin first, which lets the call below show whether the cursor is restored.
  std::string define = Esc("&f7Y") + Esc("&f0X") + Esc("*p0x0Y") + "HEAD" + Esc("&f1X");
  Rendered defined = Interpret(define);
  ASSERT_EQ(defined.pages.size(), 1u);
  EXPECT_EQ(TextOf(defined.pages[0]), "");

  // Here 3X calls the macro once, on the spot, so HEAD lands between the two words.
  Rendered called = Interpret(define + "body" + Esc("&f7y3X") + "more");
  ASSERT_EQ(called.pages.size(), 1u);
  EXPECT_EQ(TextOf(called.pages[0]), "bodyHEADmore");
  // A called macro leaves the cursor where it was.
  auto chars = CharsOf(called.pages[0]);
  // Index 8 is the m of "more", after four letters of "body" and four of HEAD. It belongs right
  // behind "body", 4 * 7.2 points from the left edge.
  EXPECT_NEAR(chars[8].x, 18 + 4 * 7.2, 0.01);

  // With 4X the macro becomes an overlay, run as each page is finished, so HEAD follows the page's
  // own text on both pages.
  Rendered overlay = Interpret(define + Esc("&f7y4X") + "one\ftwo");
  ASSERT_EQ(overlay.pages.size(), 2u);
  EXPECT_EQ(TextOf(overlay.pages[0]), "oneHEAD");
  EXPECT_EQ(TextOf(overlay.pages[1]), "twoHEAD");
}

TEST(PclMacros, AMacroCallingItselfStops) {
  // The body prints an x and then runs its own number again, which would never end without a limit
  // on the depth.
  std::string pcl = Esc("&f1Y") + Esc("&f0X") + "x" + Esc("&f1y2X") + Esc("&f1X") + Esc("&f1y2X");
  Rendered r = Interpret(pcl);
  EXPECT_EQ(TextOf(r.pages[0]), "xx");  // two levels deep, then no further
}

TEST(PclJob, OtherPrinterLanguagesAreDetectedAndPassedOver) {
  struct Case {
    const char* name;
    std::string pcl;
    std::string note;
    std::string text;
  };
  const Case cases[] = {
      {"HP-GL/2 inside PCL", "A" + Esc("%0B") + "IN;SP1;PD100,100;LBhidden\x03;" + Esc("%0A") + "B",
       "HP-GL/2 graphics are not rendered", "AB"},
      {"PCL XL job", "\x1b%-12345X@PJL ENTER LANGUAGE=PCLXL\r\n) HP-PCL XL;2;0\r\n\xc0\x01\xf8 text\x1b%-12345X",
       "PCL XL data is not rendered", ""},
      {"PCL XL without job control", ") HP-PCL XL;3;0\r\nabc", "PCL XL data is not rendered", ""},
      {"PostScript job", "\x1b%-12345X@PJL ENTER LANGUAGE=POSTSCRIPT\r\n%!PS\nshowpage\n\x1b%-12345X@PJL ENTER LANGUAGE=PCL\nok",
       "PostScript data is not rendered", "ok"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rendered r = Interpret(c.pcl);
    // One note per job, however much foreign data it holds.
    ASSERT_EQ(r.result.notes.size(), 1u);
    EXPECT_EQ(r.result.notes[0], c.note);
    // The text of the pages is joined, since a change of language may end a page. A leak such as
    // the label "hidden" would show here as extra text.
    std::string all;
    for (const auto& p : r.pages) all += TextOf(p);
    EXPECT_EQ(all, c.text);
  }
}

TEST(PclJob, CopiesAreReportedAndEachPageIsRenderedOnce) {
  Rendered r = Interpret(Esc("&l3X") + "one\ftwo\f");
  // The closing form feed must not add an empty third page, and the three copies stay a number in
  // the result, not repeated pages.
  EXPECT_EQ(r.pages.size(), 2u);
  EXPECT_EQ(r.result.copies, 3);
}

TEST(PclJob, MalformedAndTruncatedInputRendersWhatItCan) {
  const std::string cases[] = {
      "ok" + Esc("*b100W") + "abc",           // data block cut short
      "ok" + Esc("&l"),                        // sequence cut short
      "ok" + Esc("(s1p"),                      // combined sequence cut short
      "ok\x1b\x1b\x1b",                        // lone escapes
      "ok" + Esc("&l1.2.3.4O") + Esc("*p--5X"),  // broken numbers
      "ok" + Esc("*r1A") + Esc("*b999999999W"),  // absurd length
      "ok" + Esc("%1B") + "PD;",               // HP-GL/2 never left
      "ok" + Esc("&f0X") + "never stored",     // macro definition never ended
      "ok" + Esc("*v6W") + "\x00\x01",           // configure image data too short
      "ok" + Esc("*t300R") + Esc("*r1A") + Esc("*b3M") + Esc("*b4W") + "\xff\xff\xff\xff",
  };
  for (const auto& pcl : cases) {
    SCOPED_TRACE(pcl);
    Rendered r = Interpret(pcl);
    ASSERT_GE(r.pages.size(), 1u);
    // Only the first two characters are compared, because what the broken part prints after them
    // is left open. The text before the damage must survive.
    EXPECT_EQ(TextOf(r.pages[0]).substr(0, 2), "ok");
  }
}

TEST(PclJob, EveryPageCountIsBounded) {
  // A limit of 5 against 1000 form feeds: the count in the result and the pages handed to the sink
  // must both stop there, with a single note instead of one per lost page.
  pcl::RenderLimits limits;
  limits.maxPages = 5;
  HalfEmMetrics metrics;
  RecordingSink sink;
  auto result = pcl::InterpretPcl(std::string(1000, '\f'), {}, limits, metrics, sink);
  EXPECT_EQ(result.pages, 5);
  EXPECT_EQ(sink.pages.size(), 5u);
  ASSERT_EQ(result.notes.size(), 1u);
  EXPECT_EQ(result.notes[0], "Page limit reached: later pages are not rendered");
}

}  // namespace
}  // namespace zorv::test
