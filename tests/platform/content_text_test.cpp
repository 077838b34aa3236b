// Pages read straight from their content streams give the records that
// drawing them gives, to the bit; pages with anything the reader leaves to
// drawing are drawn. The PDFs are written here, object by object, so that
// each page holds exactly what a case needs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pdf_fixtures.h"
#include "platform/pdftext/mupdf_document.h"
#include "platform/pdftext/page_readings.h"
#include "platform/pdftext/text_records.h"
#include "test_support.h"

namespace zorv::pdftext {
namespace {

using test::StreamObject;

// One page with `content` over resources every case can use: fonts F1
// (Helvetica, WinAnsi), F2 (Times), F3 (Courier with ligature names), T3 (a
// Type 3 font); forms Fm1 (scaled, own resources, a nested turned form), Fm3
// (a transparency group on the page's fonts), Fm4 (no resources); colour
// spaces CS1 (separation), CS2 (CalRGB), CS3 (indexed), CS4 (Lab);
// graphics states GS1 (a font, overprint, black point, intent), GS2 (a soft
// mask), GS3 (blending, no mask); pattern P1, drawing text; layers oc1
// (off) and oc2 (on); object 14 a text annotation.
std::string OnePagePdf(const std::string& content, const std::string& pageExtra = "") {
  const std::string resources =
      "<< /Font << /F1 4 0 R /F2 5 0 R /T3 18 0 R /F3 20 0 R >> /XObject << /Fm1 6 0 R /Fm3 8 0 R /Fm4 21 0 R >> "
      "/ColorSpace << /CS1 [/Separation /Spot /DeviceCMYK 9 0 R] /CS2 [/CalRGB << /WhitePoint [0.9505 1 1.089] >>] "
      "/CS3 [/Indexed /DeviceRGB 1 <FF000000FF00>] /CS4 [/Lab << /WhitePoint [0.9505 1 1.089] >>] >> "
      "/ExtGState << /GS1 10 0 R /GS2 11 0 R /GS3 22 0 R >> /Pattern << /P1 12 0 R >> "
      "/Properties << /oc1 13 0 R /oc2 16 0 R >> >>";
  return test::BuildPdf({
      "<< /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs [13 0 R 16 0 R] /D << /OFF [13 0 R] >> >> >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources " + resources + " /Contents 23 0 R " +
          pageExtra + " >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >>",
      StreamObject("/Type /XObject /Subtype /Form /BBox [0 0 500 500] /Matrix [0.5 0 0 0.5 10 20] "
             "/Resources << /Font << /F9 5 0 R >> /XObject << /Fm2 7 0 R >> >>",
             "BT /F9 14 Tf 0 0 1 rg 10 10 Td (In form one) Tj ET q 1 0 0 1 0 50 cm /Fm2 Do Q"),
      StreamObject("/Type /XObject /Subtype /Form /BBox [0 0 500 500] /Matrix [0 1 -1 0 100 0]",
             "BT /F9 10 Tf 1 0 1 rg 5 5 Td (Nested form) Tj ET"),
      StreamObject("/Type /XObject /Subtype /Form /BBox [0 0 500 500] /Group << /S /Transparency >>",
             "BT /F1 11 Tf 0.2 g 20 20 Td (Group form page font) Tj ET"),
      "<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0 1 0.5 0] /N 1 >>",
      "<< /Type /ExtGState /OP true /op true /OPM 1 /UseBlackPtComp /ON /Font [5 0 R 16] /RI /Saturation >>",
      "<< /Type /ExtGState /SMask << /Type /Mask /S /Luminosity /G 8 0 R >> >>",
      StreamObject("/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 20 20] /XStep 20 /YStep 20 "
             "/Resources << /Font << /F1 4 0 R >> >>",
             "BT /F1 8 Tf 1 0 0 rg 0 5 Td (pat) Tj ET"),
      "<< /Type /OCG /Name (Hidden layer) >>",
      "<< /Type /Annot /Subtype /FreeText /Rect [100 100 300 150] /Contents (note) /DA (/Helv 12 Tf 0 g) "
      "/AP << /N 15 0 R >> >>",
      StreamObject("/Type /XObject /Subtype /Form /BBox [0 0 200 50] /Resources << /Font << /F1 4 0 R >> >>",
             "BT /F1 12 Tf 1 0 0 rg 5 5 Td (Annotation text) Tj ET"),
      "<< /Type /OCG /Name (Visible layer) >>",
      "<< >>",
      "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
      "/CharProcs << /a 19 0 R >> /Encoding << /Differences [97 /a] >> /FirstChar 97 /LastChar 97 /Widths [1000] >>",
      StreamObject("", "1000 0 0 0 750 750 d1 0 0 750 750 re f"),
      "<< /Type /Font /Subtype /Type1 /BaseFont /Courier /Encoding << /Differences [65 /f_i /fi /ffi] >> >>",
      StreamObject("/Type /XObject /Subtype /Form /BBox [0 0 500 500]",
             "BT /F1 9 Tf 30 30 Td (form without resources) Tj ET"),
      "<< /Type /ExtGState /CA 0.5 /ca 0.25 /BM /Multiply /SMask /None /LW 2 >>",
      StreamObject("", content),
  });
}

struct Case {
  const char* name;
  std::string content;
  std::string pageExtra;
  bool read;          // read from the content streams, not drawn
  const char* shows;  // a record's text, or nothing
};

const std::string kText = "BT /F1 12 Tf 72 700 Td ";

std::vector<Case> Cases() {
  return {
      {"text matrices", kText + "50 Tz (Scaled) Tj 150 Tz ( wide) Tj 100 Tz 5 Ts (Up) Tj 0 Ts 0 -20 TD (a) Tj T* (b) Tj ET "
                        "BT /F1 12 Tf 0 1 -1 0 300 300 Tm (Turned) Tj 1 0.3 0 1 50 50 Tm (Skewed) Tj ET",
       "", true, "Turned"},
      {"spacing", kText + "[(A) -120 (B) 500 (C) -2000 (D)] TJ 2 Tc 5 Tw (word spaced) Tj 14 TL (line2) ' 3 1 (line3) \" "
                  "-1 Tc 0 Tw 40 0 Td (  gap ) Tj ET",
       "", true, "line3"},
      {"nested states", "q 2 0 0 2 10 10 cm BT /F1 12 Tf 20 300 Td (Doubled) Tj ET q 0.5 0 0 0.5 0 0 cm 1 0 0 rg "
                        "BT /F1 12 Tf 20 20 Td (Half red) Tj ET Q BT /F1 12 Tf 20 40 Td (Back) Tj ET Q Q Q " +
                            kText + "(After underflow) Tj ET",
       "", true, "Half red"},
      {"colour spaces", kText + "1 0 0 rg (Red) Tj 0 0 1 0 k (Cmyk) Tj 0.5 g (Gray) Tj /CS1 cs 0.3 scn (Sep) Tj "
                        "/CS1 cs (SepDefault) Tj /CS2 cs 0.1 0.2 0.3 sc (Cal) Tj /CS3 cs 1 sc (Indexed) Tj "
                        "/CS4 cs 50 20 -30 sc (Lab) Tj 2 -1 0.5 rg (Clamped) Tj 1 0 0 RG (Stroke) Tj ET",
       "", true, "SepDefault"},
      {"forms", "q 1 0 0 1 100 100 cm /Fm1 Do Q /Fm3 Do q 0.8 0 0 0.8 50 400 cm /Fm4 Do Q BT /Fm4 Do ET", "", true,
       "Nested form"},
      {"graphics states", "/Perceptual ri /GS1 gs BT 72 700 Td (Font from gs) Tj /GS3 gs 0 0 0 1 k (Overprint) Tj ET",
       "", true, "Font from gsOverprint"},
      {"layers and marks", "/OC /oc2 BDC " + kText + "(Shown layer) Tj ET EMC /Span << /ActualText (x) >> BDC " +
                               kText + "(Marked) Tj ET EMC",
       "", true, "Marked"},
      {"inline image", "q 10 0 0 10 50 50 cm BI /W 2 /H 2 /CS /G /BPC 8 ID \x01\xff" "ET\xff\x01 EI Q " + kText +
                           "(After image) Tj ET",
       "", true, "After image"},
      {"glyph names and sizes", "BT /F3 12 Tf 72 700 Td (ABC) Tj /F1 0 Tf (Zero) Tj /F1 -12 Tf (Negative) Tj ET", "",
       true, "Negative"},
      {"unfinished text", kText + "(No end of text) Tj", "", true, "No end of text"},
      {"turned page", kText + "(Turned page) Tj ET", "/Rotate 90 /CropBox [20 30 500 700]", true, "Turned page"},
      {"restore under text", kText + "q 1 0 0 rg (Red) Tj Q (after) Tj ET", "", false, "Red"},
      {"matrix under text", kText + "(before) Tj 2 0 0 2 0 0 cm (after) Tj ET", "", false, nullptr},
      {"form under text", kText + "(pending) Tj /Fm4 Do (then) Tj ET", "", false, nullptr},
      {"outlined text", kText + "1 Tr 0 0 1 RG (Stroked) Tj ET", "", false, "Stroked"},
      {"invisible text", kText + "3 Tr (Invisible) Tj ET", "", false, "Invisible"},
      {"hidden layer", "/OC /oc1 BDC " + kText + "(Hidden) Tj ET EMC", "", false, nullptr},
      {"pattern", "/Pattern cs /P1 scn 0 0 200 200 re f " + kText + "(After pattern) Tj ET", "", false, "pat"},
      {"soft mask", "/GS2 gs " + kText + "(Masked) Tj ET", "", false, "Masked"},
      {"type 3 font", "BT /T3 12 Tf 72 700 Td (aaa) Tj ET", "", false, nullptr},
      {"no font", "BT 72 700 Td (No font) Tj ET", "", false, nullptr},
      {"annotation", kText + "(Annotated) Tj ET", "/Annots [14 0 R]", false, "Annotation text"},
  };
}

bool Shows(const PageRecords& records, const std::string& text) {
  for (const TextRecord& r : records)
    if (r.Text.find(text) != std::string::npos) return true;
  return false;
}

TEST(ContentText, PagesReadStraightGiveTheRecordsOfDrawing) {
  test::TempFolder folder;
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    const std::string path = folder.file("case.pdf");
    test::WriteFile(path, OnePagePdf(c.content, c.pageExtra));
    const std::vector<PageReadings> pages = ReadPagesBothWays(path);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].Read.has_value(), c.read);
    if (pages[0].Read) {
      EXPECT_EQ(FormatTextRecords({*pages[0].Read}), FormatTextRecords({pages[0].Drawn}));
    }
    if (c.shows) {
      EXPECT_TRUE(Shows(pages[0].Drawn, c.shows)) << FormatTextRecords({pages[0].Drawn});
    }
  }
}

// What a job's document is: Ghostscript's PDF of printed PostScript, with
// embedded fonts, colours, turned and scaled text.
TEST(ContentText, GhostscriptDocumentsAreReadStraight) {
  test::TempFolder folder;
  const std::string pdf = folder.file("job.pdf");
  ASSERT_TRUE(test::MakePdf(R"(%!PS
/Helvetica findfont 11 scalefont setfont
0 0 0 setrgbcolor 72 720 moveto (Invoice 4711 of 12.50 EUR) show
0 0.00784 0.00392 setrgbcolor 72 700 moveto (EMAIL:a@b.example) show
0.1 0.2 0.3 0.4 setcmykcolor 72 680 moveto 3 0 (spaced ashow) ashow
/Times-Bold findfont 16 scalefont setfont 0.5 setgray 72 650 moveto 0 0 32 (widthshow of words) widthshow
gsave 400 300 translate 30 rotate 2 1 scale 1 0 0 setrgbcolor 0 0 moveto (Turned and scaled) show grestore
showpage
/Courier findfont 9 scalefont setfont 72 720 moveto (Second page) show
showpage
)",
                            pdf));
  const std::vector<PageReadings> pages = ReadPagesBothWays(pdf);
  ASSERT_EQ(pages.size(), 2u);
  for (const PageReadings& page : pages) {
    ASSERT_TRUE(page.Read.has_value());
    EXPECT_EQ(FormatTextRecords({*page.Read}), FormatTextRecords({page.Drawn}));
  }
  EXPECT_TRUE(Shows(*pages[0].Read, "EMAIL:a@b.example"));
}

// Two-byte codes of a CID font: no word spacing for code 32 in two bytes,
// characters a code maps to several of.
TEST(ContentText, CidFontsAreReadStraight) {
  const std::string fontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  if (!std::filesystem::exists(fontPath)) GTEST_SKIP() << "no " << fontPath;
  std::ifstream in(fontPath, std::ios::binary);
  std::ostringstream font;
  font << in.rdbuf();
  const std::string toUnicode =
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /U def /CMapType 2 def\n"
      "1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
      "2 beginbfchar <0024> <0041> <0025> <00660069> endbfchar\n"
      "1 beginbfrange <0026> <0030> <0043> endbfrange\n"
      "endcmap CMapName currentdict /CMap defineresource pop end end";
  test::TempFolder folder;
  const std::string pdf = folder.file("cid.pdf");
  test::WriteFile(pdf, test::BuildPdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /C1 4 0 R >> >> /Contents 8 0 R >>",
      "<< /Type /Font /Subtype /Type0 /BaseFont /DejaVuSans /Encoding /Identity-H /DescendantFonts [5 0 R] "
      "/ToUnicode 7 0 R >>",
      "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /DejaVuSans /CIDSystemInfo << /Registry (Adobe) "
      "/Ordering (Identity) /Supplement 0 >> /FontDescriptor 6 0 R /DW 600 /W [36 [684 686 698] 40 50 700] "
      "/CIDToGIDMap /Identity >>",
      "<< /Type /FontDescriptor /FontName /DejaVuSans /Flags 32 /FontBBox [-1021 -463 1793 1232] /ItalicAngle 0 "
      "/Ascent 928 /Descent -236 /CapHeight 700 /StemV 80 /FontFile2 9 0 R >>",
      StreamObject("", toUnicode),
      StreamObject("", "BT /C1 14 Tf 30 Tw 72 700 Td <0024002500260020002700280029> Tj [<002A> -500 <002B002C>] TJ "
                 "1 0 0 rg <0003> Tj ET"),
      StreamObject("", font.str()),
  }));
  const std::vector<PageReadings> pages = ReadPagesBothWays(pdf);
  ASSERT_EQ(pages.size(), 1u);
  ASSERT_TRUE(pages[0].Read.has_value());
  EXPECT_EQ(FormatTextRecords({*pages[0].Read}), FormatTextRecords({pages[0].Drawn}));
  EXPECT_TRUE(Shows(*pages[0].Read, "AfiC")) << FormatTextRecords({*pages[0].Read});
}

// The document that takes the context made ahead of it (FreeType started
// there, by a built-in face the context keeps) reads as one opened in a
// context of its own, faces it names without embedding them included; a
// name ending ".PDF" in capitals is a PDF as much as one ending ".pdf".
TEST(ContentText, TheContextMadeAheadReadsAsAFreshOne) {
  test::TempFolder folder;
  const std::string content = "BT /F3 12 Tf 72 700 Td (AB mono) Tj /F1 11 Tf 0 -20 Td (Helvetica) Tj ET";
  for (const char* name : {"courier.pdf", "COURIER.PDF"}) {
    SCOPED_TRACE(name);
    const std::string path = folder.file(name);
    test::WriteFile(path, OnePagePdf(content));
    ExtractTextRecords(path, "", nullptr, 1);  // takes a context another test made ahead
    const std::string fresh = FormatTextRecords(ExtractTextRecords(path, "", nullptr, 1));
    PrepareDocumentContext();
    EXPECT_EQ(FormatTextRecords(ExtractTextRecords(path, "", nullptr, 1)), fresh);
    EXPECT_NE(fresh.find("mono"), std::string::npos) << fresh;
    EXPECT_NE(fresh.find("Helvetica"), std::string::npos) << fresh;
  }
}

}  // namespace
}  // namespace zorv::pdftext
