// The spreadsheet writer: the BIFF4 worksheet byte for byte, and every
// version read back by python3-xlrd.
#include "platform/xls/xls_writer.h"

#include <gtest/gtest.h>

#include "peers/xlrd_reader.h"
#include "test_support.h"

namespace zorv::xls {
namespace {

std::string ReadWithXlrd(const std::string& file, bool formatting) {
  return test::ReadWorkbookWithXlrd(file, formatting);
}

XlsWriter Writer(XlsVersion v, const std::string& file) {
  XlsWriter w;
  w.setVersion(v);
  w.FileName = file;
  CellFormat plain;
  plain.Font = {"Segoe UI", 8, xcBlack};
  CellFormat header = plain;
  header.Format = TextFormat::Text;
  header.CellColor = xc55;
  header.Borders = cbLeft | cbTop | cbRight | cbBottom;
  w.Formats = {plain, header};
  return w;
}

std::string Hex(const std::string& bytes) {
  static const char* d = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    if (!out.empty()) out += ' ';
    out += d[c >> 4];
    out += d[c & 15];
  }
  return out;
}

TEST(XlsWriterBiff4, RecordsByteForByte) {
  test::TempFolder dir;
  const std::string file = dir.file("a.xls");
  XlsWriter w = Writer(XlsVersion::Xls40, file);
  w.OpenFile();
  w.WriteString(1, 2, "", 0);  // no record
  w.WriteString(1, 2, "M\xC3\xBCller", 5);
  w.CloseFile();
  const std::string bytes = test::ReadFile(file);
  ASSERT_EQ(bytes.size(), 12u + 6u + 21u * 16u + 14u + 4u + 15u + 14u + 14u + 4u);
  EXPECT_EQ(Hex(bytes.substr(0, 18)), "09 04 08 00 00 04 10 00 00 00 00 00 42 00 02 00 E4 04");
  EXPECT_EQ(Hex(bytes.substr(18, 16)), "43 04 0C 00 00 00 F5 FF 20 00 00 CE 00 00 00 00");
  EXPECT_EQ(Hex(bytes.substr(18 + 20 * 16, 16)), "43 04 0C 00 05 0D F5 FF 20 F8 00 CE 00 00 00 00");
  const std::size_t label = 18 + 21 * 16 + 14;
  EXPECT_EQ(Hex(bytes.substr(label, 19)), "04 02 0F 00 02 00 01 00 00 00 06 00 4D FC 6C 6C 65 72 00");
  EXPECT_EQ(Hex(bytes.substr(label + 19)),
            "3D 00 0A 00 78 00 2D 00 32 19 BD 15 00 00 3E 02 0A 00 B6 00 00 00 00 00 00 00 00 00 0A 00 00 00");
}

TEST(XlsWriterBiff4, LimitsAndErrors) {
  test::TempFolder dir;
  XlsWriter w = Writer(XlsVersion::Xls40, dir.file("b.xls"));
  EXPECT_THROW(w.WriteString(0, 0, "x", 0), XlsError);
  w.OpenFile();
  EXPECT_THROW(w.setVersion(XlsVersion::Xls97), XlsError);
  EXPECT_THROW(w.OpenFile(), XlsError);
  w.WriteString(0, 0, std::string(255, 'a'), 0);
  try {
    w.WriteString(1, 2, std::string(256, 'a'), 0);
    FAIL() << "a 256-byte text was written";
  } catch (const XlsError& e) {
    EXPECT_STREQ(e.what(), "Cell R2,C1: String length more than 255 bytes");
  }
  w.CloseFile();
  w.CloseFile();  // closing a closed writer does nothing
  w.setReservedExtnamesSize(100);
  EXPECT_EQ(w.reservedExtnamesSize(), 256);
  XlsWriter unnamed;
  unnamed.setVersion(XlsVersion::Xls40);
  EXPECT_THROW(unnamed.OpenFile(), XlsError);
}

struct VersionCase {
  XlsVersion Version;
  const char* Name;
};

class XlsWriterVersions : public ::testing::TestWithParam<VersionCase> {};

TEST_P(XlsWriterVersions, XlrdReadsNamesAndUmlauts) {
  test::TempFolder dir;
  const std::string file = dir.file("c.xls");
  XlsWriter w = Writer(GetParam().Version, file);
  w.OpenFile();
  w.WriteString(0, 0, "Name", 1);
  w.WriteString(1, 0, "City", 1);
  w.WriteString(0, 1, "M\xC3\xBCller", 0);
  w.WriteString(1, 1, "K\xC3\xB8" "benhavn", 0);
  w.CloseFile();
  // xlrd names the one sheet of a BIFF4 worksheet file itself.
  const std::string sheet = GetParam().Version == XlsVersion::Xls40 ? "Sheet 1" : "Sheet1";
  EXPECT_EQ(ReadWithXlrd(file, false), "sheet " + sheet + "\nName\tCity\nM\xC3\xBCller\tK\xC3\xB8" "benhavn\n");
  if (GetParam().Version != XlsVersion::Xls40) {
    // Both formats share one font: 4 (or 6) fonts of the workbook, xlrd's
    // stand-in for the unused index 4, and one more.
    const std::string out = ReadWithXlrd(file, true);
    EXPECT_NE(out.find(GetParam().Version == XlsVersion::Xls97 ? "fonts 6" : "fonts 8"), std::string::npos) << out;
  }
}

INSTANTIATE_TEST_SUITE_P(Versions, XlsWriterVersions,
                         ::testing::Values(VersionCase{XlsVersion::Xls40, "Biff4"}, VersionCase{XlsVersion::Xls50, "Biff5"},
                                           VersionCase{XlsVersion::Xls97, "Biff8"}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(XlsWriterBiff8, SharedStringsPastOneRecordAndSeveralSheets) {
  test::TempFolder dir;
  const std::string file = dir.file("d.xls");
  XlsWriter w = Writer(XlsVersion::Xls97, file);
  w.Sheets = {"First", "Second"};
  w.OpenFile();
  std::string expected = "sheet First\n";
  for (int r = 0; r < 1500; ++r) {
    const std::string text = "row text " + std::to_string(r);
    w.WriteString(0, r, text, 0);
    w.WriteString(1, r, "same", 0);
    expected += text + "\tsame\n";
  }
  // A text longer than a record goes on in the next one; a wide one too.
  const std::string longText(9000, 'x');
  std::string wide;
  for (int i = 0; i < 5000; ++i) wide += "\xE2\x82\xAC";  // the euro sign, outside Latin-1
  w.NextSheet();
  w.WriteString(0, 0, longText, 0);
  w.WriteString(0, 1, wide, 0);
  w.CloseFile();
  expected += "sheet Second\n" + longText + "\n" + wide + "\n";
  EXPECT_EQ(ReadWithXlrd(file, false), expected);
  XlsWriter again = Writer(XlsVersion::Xls97, file);
  again.Sheets = {"Only"};
  again.OpenFile();
  EXPECT_THROW(again.NextSheet(), XlsError);
}

TEST(XlsWriterBiff8, EmptyWorkbookStillReads) {
  test::TempFolder dir;
  const std::string file = dir.file("e.xls");
  XlsWriter w = Writer(XlsVersion::Xls97, file);
  w.OpenFile();
  w.CloseFile();
  EXPECT_EQ(ReadWithXlrd(file, true), "sheet Sheet1\nfonts 6\n");
}

}  // namespace
}  // namespace zorv::xls
