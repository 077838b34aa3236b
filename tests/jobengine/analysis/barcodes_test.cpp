// Barcodes read from the job PDF as page text records, and barcodes stamped
// over a document's pages.
#include <gtest/gtest.h>

#include <filesystem>

#include "barcode_fixtures.h"
#include "core/core_fixture.h"
#include "core/log/job_log.h"
#include "jobengine/analysis/barcode_reading.h"
#include "jobengine/output/barcode_stamping.h"
#include "jobengine/analysis/page_text_records.h"
#include "platform/barcode/barcode_drawing.h"
#include "platform/barcode/barcode_symbologies.h"

namespace zorv::test {
namespace {

namespace fs = std::filesystem;

// Zint's own number for Code 128, which the "128" row of ZintRequests expects too. The reader
// numbers its types differently: there Code 128 is 4, as the log line in
// Code128OnPageTwoBecomesARecord shows.
constexpr int kZintCode128 = 20;

// Reader units become record units by a factor of 0.36: X 1000 gives 360 and Y 500 gives 180. The
// far edges are scaled sums, so 1000 + 400 gives 504 and 500 + 100 gives 216. The digits before
// REC are a key that opens with the page, 00002, and also holds the bottom edge 216, the left edge
// 360 and the top edge 180.
TEST(BarcodeRecord, KeyAndRecordFromTheReaderRectangle) {
  barcode::FoundBarcode f;
  f.Text = "4711";
  f.Type = barcode::Code128;
  f.X = 1000, f.Y = 500, f.Width = 400, f.Height = 100;
  EXPECT_EQ(BarcodeRecord(2, f), "00002021600000000003600180REC(360,180,504,216):RGB(141,219,4):4711");
}

// The first two direction flags both ask for a horizontal scan and the last two for a vertical
// one. With no flag set, or an empty setting, the scan falls back to horizontal, so a form that
// reads barcodes has a direction to scan in.
TEST(BarcodeScanOptions, SymbologiesDirectionsAndInterval) {
  struct Case {
    const char* directions;
    bool horizontal, vertical;
  } cases[] = {{"1000", true, false}, {"0100", true, false}, {"0010", false, true},
               {"0001", false, true}, {"0000", true, false}, {"", true, false}, {"1111", true, true}};
  for (const auto& c : cases) {
    Settings s;
    s.set(S::BarCodesScanDirections_Checked, c.directions);
    const auto o = BarcodeScanOptions(s);
    EXPECT_EQ(o.Horizontal, c.horizontal) << c.directions;
    EXPECT_EQ(o.Vertical, c.vertical) << c.directions;
  }
  Settings s;
  // One flag for each type, in the order of the type numbers. Those numbers start at 1 and Read
  // starts at 0, hence the "- 1" in the checks below: the fourth flag is Code 128, type 4, at
  // Read[3].
  s.set(S::BarCodesToRecognize_Checked, "0001000000011");
  s.setValue(S::BarCodeScanInterval_Value, 3);
  const auto o = BarcodeScanOptions(s);
  EXPECT_TRUE(o.Read[barcode::Code128 - 1]);
  EXPECT_FALSE(o.Read[barcode::Code39 - 1]);
  EXPECT_TRUE(o.Read[barcode::Add5 - 1]);
  EXPECT_TRUE(o.Read[barcode::PostNet - 1]);
  EXPECT_EQ(o.Interval, 3);
  EXPECT_EQ(barcode::BarcodeTypeName(13), "Postnet");
  EXPECT_EQ(barcode::BarcodeTypeName(16), "Unknown");
}

// Gives a job its port folder, user name and log level. The reading tests use it as it is, and
// Stamping adds a document to it.
class BarcodeJob : public CoreTest {
 protected:
  BarcodeJob() {
    rt.job.folders.PortTempFolder = home.file("ZORVTemp/port01");
    fs::create_directories(rt.job.folders.PortTempFolder);
    rt.job.identity.UserName = "anna";
    rt.settings.setValue(S::LogLevel_Value, 5);
  }
};

// Only page 2 of the three carries a symbol. Three types are switched on, but two of them cannot
// be read, so the test covers both the record of the readable type and the notices for the others.
TEST_F(BarcodeJob, Code128OnPageTwoBecomesARecord) {
  const std::string pdf = home.file("doc.pdf");
  ASSERT_TRUE(MakeBarcodePdf(pdf, 3, 2, kZintCode128, "4711"));
  rt.settings.set(S::BarCodesToRecognize_Checked, "1001000000001");  // Code 11, Code 128, PostNet
  const std::string records = ReadBarcodeRecords(rt, rt.job, pdf);
  // Records end in a line break, so a single one means that pages 1 and 3 gave nothing.
  ASSERT_EQ(std::count(records.begin(), records.end(), '\n'), 1) << records;
  EXPECT_TRUE(records.starts_with("00002")) << records;
  EXPECT_NE(records.find(":RGB(141,219,4):4711\r\n"), std::string::npos) << records;
  // The key before the rectangle has a fixed length of 26 characters, as in
  // KeyAndRecordFromTheReaderRectangle.
  EXPECT_EQ(records.find("REC("), 26u);
  // Page numbers stand between tabs, so a search for page 2 with its tabs cannot match page 12.
  EXPECT_EQ(rt.job.BarcodePages, "\t2\t");

  // Read again: the page is listed once, and the unread types are told once.
  ReadBarcodeRecords(rt, rt.job, pdf);
  EXPECT_EQ(rt.job.BarcodePages, "\t2\t");
  const std::string log = LogText();
  EXPECT_NE(log.find("Barcodes found: 1"), std::string::npos);
  EXPECT_NE(log.find("Barcode : 4711 Type : 4. Code 128 Page : 2 Direction : Right"), std::string::npos) << log;
  // Each is one status line ("1...") of the log.
  for (const std::string type : {"Code 11 barcodes cannot be read", "Postnet barcodes cannot be read"}) {
    // The line break put before the log lets its very first line match too. The "1" in the pattern
    // is the status digit at the start of a line, so the words in the middle of another line do
    // not count.
    const std::string lines = "\n" + log, line = "\n1" + type;
    const std::size_t first = lines.find(line);
    EXPECT_NE(first, std::string::npos) << type;
    EXPECT_EQ(lines.find(line, first + 1), std::string::npos) << type;
  }
}

// With every type switched off the reader returns before it touches the file: the PDF does not
// exist, yet neither the check nor a failure is logged. Once a type is on, the same path fails to
// open, which is logged and still returns an empty string.
TEST_F(BarcodeJob, AFormReadingNoTypeRendersNothing) {
  rt.settings.set(S::BarCodesToRecognize_Checked, "0000000000000");
  EXPECT_EQ(ReadBarcodeRecords(rt, rt.job, home.file("missing.pdf")), "");
  EXPECT_EQ(LogText().find("Check for Barcodes"), std::string::npos);
  // Reading a document that cannot be opened gives no records either.
  rt.settings.set(S::BarCodesToRecognize_Checked, "0001000000000");
  EXPECT_EQ(ReadBarcodeRecords(rt, rt.job, home.file("missing.pdf")), "");
  EXPECT_NE(LogText().find("Barcode reading failed"), std::string::npos);
}

// A definition is type:width:height:alignment:rotation. Parts left out become 4, 100, "lb" and 0,
// and so do numbers that cannot be read: "128:x:y:rc:abc" keeps its type and "rc" but gets 4, 100
// and 0.
TEST(BarcodeDefinition, PartsAndDefaults) {
  struct Case {
    const char* definition;
    const char* type;
    double width, height;
    const char* alignment;
    double rotation;
  } cases[] = {
      {"code128:2:80:rb:0", "code128", 2, 80, "rb", 0},
      {"rss14stack:4:100", "rss14stack", 4, 100, "lb", 0},
      {"qrcode:3:50:90", "qrcode", 3, 50, "lb", 90},
      {"128:x:y:rc:abc", "128", 4, 100, "rc", 0},
      {"39", "39", 4, 100, "lb", 0},
  };
  for (const auto& c : cases) {
    const BarcodeDrawing d = BarcodeDrawingOf(c.definition);
    EXPECT_EQ(d.Type, c.type) << c.definition;
    EXPECT_EQ(d.Width, c.width) << c.definition;
    EXPECT_EQ(d.Height, c.height) << c.definition;
    EXPECT_EQ(d.Alignment, c.alignment) << c.definition;
    EXPECT_EQ(d.Rotation, c.rotation) << c.definition;
  }
  // Splitting lower-cases the whole text and cuts it at the first colon, leaving the destination
  // and a definition that BarcodeDrawingOf can take. An unknown type or an empty text gives no
  // result.
  auto parts = SplitBarcodeDefinition("BAR:Code128:2:80:rb:0");
  ASSERT_TRUE(parts);
  EXPECT_EQ(parts->Destination, "bar");
  EXPECT_EQ(parts->Definition, "code128:2:80:rb:0");
  EXPECT_FALSE(SplitBarcodeDefinition("bar:nosuch:2"));
  EXPECT_FALSE(SplitBarcodeDefinition("bar:code128"));  // the type must be followed by ":"
  EXPECT_FALSE(SplitBarcodeDefinition(""));
}

// Type names are matched without regard to case, and the "wc" names share the symbology of the
// plain type but set Option2 to 1.
TEST(BarcodeSymbology, ZintRequests) {
  struct Case {
    const char* type;
    int symbology;
    float scale, height;
    int option2;
  } cases[] = {
      {"rss14stack", 79, 4, 100, 0}, {"RSS14", 29, 4, 100, 0}, {"128", 20, 1, 40, 0},  {"39", 8, 1, 40, 0},
      {"39wc", 8, 1, 40, 1},         {"ean8", 13, 1, 40, 0},   {"ean13", 13, 1, 40, 0}, {"2of5", 3, 1, 40, 0},
      {"2of5wc", 3, 1, 40, 1},       {"postnet", 40, 4, 100, 0}, {"gridmatrix", 142, 4, 100, 0},
  };
  for (const auto& c : cases) {
    // The expected scale also tells which size to ask for. Rows with scale 1 are asked for at 2 by
    // 80 and come back halved, as 1 by 40; the others are asked for at 4 by 100 and come back
    // unchanged. A new row has to follow one of these two patterns.
    const double width = c.scale == 1 ? 2 : 4, height = c.scale == 1 ? 80 : 100;
    auto r = barcode::SymbolRequestOf(c.type, width, height);
    ASSERT_TRUE(r) << c.type;
    EXPECT_EQ(r->Symbology, c.symbology) << c.type;
    EXPECT_EQ(r->Scale, c.scale) << c.type;
    EXPECT_EQ(r->Height, c.height) << c.type;
    EXPECT_EQ(r->Option2, c.option2) << c.type;
  }
  EXPECT_FALSE(barcode::SymbolRequestOf("nosuch", 4, 100));
}

// The region runs from 100 to 500 across and from 200 to 400 down, and the symbol is 200 by 50.
// Right alignment gives x = 500 - 200 = 300, bottom gives y = 400 - 50 = 350, and centre gives y =
// 200 + (200 - 50) / 2 = 275. An empty or unknown alignment is placed like "lb".
TEST(BarcodePlacement, AlignmentsInTheRegion) {
  const barcode::Region region{100, 200, 500, 400};
  struct Case {
    const char* alignment;
    double x, y;
  } cases[] = {{"lt", 100, 200}, {"lc", 100, 275}, {"rb", 300, 350}, {"rt", 300, 200},
               {"rc", 300, 275}, {"lb", 100, 350}, {"", 100, 350},   {"zz", 100, 350}};
  for (const auto& c : cases) {
    double x = 0, y = 0;
    barcode::PlaceInRegion(c.alignment, region, 200, 50, x, y);
    EXPECT_EQ(x, c.x) << c.alignment;
    EXPECT_EQ(y, c.y) << c.alignment;
  }
}

// Blue text appears on both pages and two variables are blue, but only the one with a barcode
// prefix may produce lines, one for each page.
TEST_F(BarcodeJob, LabelTextInABarcodeVariablesColourIsListed) {
  const std::string label = home.file("label.pdf");
  ASSERT_TRUE(MakePdf("%!PS\n/Helvetica findfont 14 scalefont setfont\n0 0 0 setrgbcolor 72 700 moveto (Black) show\n"
                      "0 0 1 setrgbcolor 72 650 moveto (4711) show showpage\n"
                      "0 0 1 setrgbcolor 72 600 moveto (0815) show showpage\n",
                      label));
  rt.job.VariableDefinitions.resize(3);
  rt.job.VariableDefinitions[1].Name = "Other";
  // Colours are stored with blue in the third byte, so 255 * 65536 is RGB(0,0,255), the colour
  // that the label sets with "0 0 1 setrgbcolor".
  rt.job.VariableDefinitions[1].Colour = 255L * 65536;  // blue, but no barcode
  rt.job.VariableDefinitions[2].Name = "Code";
  rt.job.VariableDefinitions[2].Colour = 255L * 65536;
  rt.job.VariableDefinitions[2].BarcodePrefix = "barlabel:Code128:2:80:rb:0";
  rt.job.CapturedVariables = {"", "", "4711"};
  // A leftover line from an earlier label. Detection has to replace the list and not append to it,
  // or the size below would be 3.
  rt.job.BarcodeCommandList = {{"bar", 9, 1, 1, 2, 2, "Stale", "128", "x"}};
  DetectBarcodeCommands(rt, rt.job, label);
  ASSERT_EQ(rt.job.BarcodeCommandList.size(), 2u);
  const BarcodeCommand& c = rt.job.BarcodeCommandList[0];
  EXPECT_EQ(c.Destination, "barlabel");
  EXPECT_EQ(c.Page, 1);
  EXPECT_EQ(c.Variable, "Code");
  EXPECT_EQ(c.Definition, "code128:2:80:rb:0");
  EXPECT_EQ(c.Value, "4711");
  // The text starts 72 points from the left, which is one inch, or 108 units. The tolerance leaves
  // room for the glyph's own edge.
  EXPECT_NEAR(c.Left, 108, 2);
  EXPECT_EQ(rt.job.BarcodeCommandList[1].Page, 2);

  // Black text alone gives no line.
  ASSERT_TRUE(MakePdf(NumberedPagesPostScript(1), label));
  DetectBarcodeCommands(rt, rt.job, label);
  EXPECT_TRUE(rt.job.BarcodeCommandList.empty());
}

// Adds a three-page document without barcodes, so whatever zbarimg reads from it afterwards was
// put there by StampBarcodes.
class Stamping : public BarcodeJob {
 protected:
  Stamping() {
    pdf = home.file("doc.pdf");
    // EXPECT and not ASSERT, because the ASSERT macros return from the function and cannot be used
    // in a constructor.
    EXPECT_TRUE(MakePdf(NumberedPagesPostScript(3), pdf));
  }
  // A barcode over a region of the lower right of page 2 (108 units an inch).
  BarcodeCommand Command(const std::string& destination, const std::string& definition, const std::string& value) {
    return {destination, 2, 300, 500, 800, 700, "Code", definition, value};
  }
  std::string pdf;
};

TEST_F(Stamping, Code128OnPageTwoIsReadBack) {
  rt.job.BarcodeCommandList = {Command("bar", "code128:2:80:rb:0", "4711")};
  StampBarcodes(rt, rt.job, pdf, BarcodeMainDocument);
  EXPECT_EQ(QpdfPageCount(pdf), 3);
  EXPECT_EQ(ZbarimgPage(pdf, 2), "CODE-128:4711\n");
  EXPECT_EQ(ZbarimgPage(pdf, 1), "");
  // Stamping uses up the list, so a second call would not draw the same symbols again.
  EXPECT_TRUE(rt.job.BarcodeCommandList.empty());
  EXPECT_FALSE(fs::exists(PortTempFile(rt, rt.job, "tempbarcodes.pdf")));
  EXPECT_FALSE(fs::exists(PortTempFile(rt, rt.job, "scrivanezorvtempnew.pdf")));
  // The page's own text stays; the symbol brings its readable text.
  EXPECT_EQ(PageTexts(pdf)[1], "Page 2 4711");
}

// "barlabel" lines belong to labels and "barmain" lines to the main document, while plain "bar" is
// stamped on either, as this test and Code128OnPageTwoIsReadBack show together.
TEST_F(Stamping, LinesForTheOtherKindLeaveTheDocumentAsItWas) {
  const std::string before = ReadFile(pdf);
  rt.job.BarcodeCommandList = {Command("barlabel", "code128:2:80:rb:0", "4711")};
  StampBarcodes(rt, rt.job, pdf, BarcodeMainDocument);
  // Compared byte for byte: with nothing to draw, the PDF must not even be rewritten.
  EXPECT_EQ(ReadFile(pdf), before);
  EXPECT_NE(LogText().find("no labels for main doc barlabel:2"), std::string::npos);

  // Stamping a label skips the main document's lines.
  rt.job.BarcodeCommandList = {Command("barmain", "code128:2:80:rb:0", "1"), Command("bar", "code39:2:80", "LBL")};
  StampBarcodes(rt, rt.job, pdf, BarcodeLabel);
  // An exact match, so a stamped "barmain" line would show up here as a second symbol.
  EXPECT_EQ(ZbarimgPage(pdf, 2), "CODE-39:LBL\n");
}

// EAN-13 takes digits only, so the first line fails. The failure is logged under its variable's
// name and must not stop the QR code that follows it.
TEST_F(Stamping, AValueTheSymbologyRefusesIsLogged) {
  rt.job.BarcodeCommandList = {Command("bar", "ean13:2:80", "not digits"), Command("bar", "qrcode:4:100:lt", "Q1")};
  StampBarcodes(rt, rt.job, pdf, BarcodeMainDocument);
  EXPECT_EQ(QpdfPageCount(pdf), 3);
  const std::string log = LogText();
  EXPECT_NE(log.find("Barcode %Code% not drawn: "), std::string::npos) << log;
  EXPECT_NE(ZbarimgPage(pdf, 2).find("QR-Code:Q1"), std::string::npos);
}

// Two steps fail in turn, reading the page size and then stamping, and each logs its own reason
// while the file keeps its bytes.
TEST_F(Stamping, ADocumentThatCannotBeReadStaysAsItWasAndSaysWhy) {
  WriteFile(pdf, "not a PDF");
  rt.job.BarcodeCommandList = {Command("bar", "code128:2:80:rb:0", "4711")};
  StampBarcodes(rt, rt.job, pdf, BarcodeMainDocument);
  EXPECT_EQ(ReadFile(pdf), "not a PDF");
  const std::string log = LogText();
  EXPECT_NE(log.find("Page size not read: "), std::string::npos) << log;
  EXPECT_NE(log.find("Barcodes not stamped: "), std::string::npos) << log;
}

}  // namespace
}  // namespace zorv::test
