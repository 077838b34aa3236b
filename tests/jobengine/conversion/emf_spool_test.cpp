// EMF job data: the walk over a Windows spool file, the record filter, and
// the pages drawn into the job's PDF.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>

#include "core/core_fixture.h"
#include "emf_fixtures.h"
#include "jobengine/conversion/conversion.h"
#include "jobengine/conversion/emf_records.h"
#include "jobengine/conversion/emf_spool_conversion.h"
#include "pdf_fixtures.h"
#include "platform/pdftext/text_module.h"

namespace zorv::test {
namespace {

namespace fs = std::filesystem;

// The records of a metafile: (type, record bytes).
std::vector<std::pair<std::uint32_t, std::string>> Records(const std::string& m) {
  std::vector<std::pair<std::uint32_t, std::string>> out;
  for (std::size_t p = 0; p + 8 <= m.size();) {
    const std::uint32_t size = Get32(m, p + 4);
    if (size < 8 || p + size > m.size()) break;
    out.emplace_back(Get32(m, p), m.substr(p, size));
    p += size;
  }
  return out;
}

std::vector<std::uint32_t> Types(const std::string& m) {
  std::vector<std::uint32_t> types;
  for (const auto& [type, rec] : Records(m)) types.push_back(type);
  return types;
}

TEST(EmfWalk, PagesOfASpoolFile) {
  const std::string one = TextPageUnderWhiteBox(u"One"), two = TextPageUnderWhiteBox(u"Two");
  const std::string spool = SpoolFile({one, two});
  EXPECT_EQ(DetectEmfData(spool), EmfDataKind::SpoolFile);
  EXPECT_EQ(DetectEmfData(one), EmfDataKind::Metafile);
  EXPECT_EQ(DetectEmfData("%!PS-Adobe-3.0\n"), EmfDataKind::None);
  EXPECT_EQ(DetectEmfData(std::string(100, '\0')), EmfDataKind::None);
  const EmfWalk walk = WalkEmfSpool(spool);
  EXPECT_FALSE(walk.Damaged);
  ASSERT_EQ(walk.Pages.size(), 2u);
  EXPECT_EQ(walk.Pages[0], one);
  EXPECT_EQ(walk.Pages[1], two);

  // A record that is not a metafile is stepped over.
  std::string other = SpoolFile({one});
  Put32(other, 0x0D);
  Put32(other, 8);
  Put32(other, 5);
  Put32(other, 0);
  other += SpoolFile({two}).substr(16);
  EXPECT_EQ(WalkEmfSpool(other).Pages.size(), 2u);
}

TEST(EmfWalk, DamagedFilesEndTheWalk) {
  const std::string spool = SpoolFile({TextPageUnderWhiteBox(u"One"), TextPageUnderWhiteBox(u"Two")});
  std::string zeroSize = SpoolFile({TextPageUnderWhiteBox(u"One")});
  Put32(zeroSize, 0x0C);
  Put32(zeroSize, 0);
  Put32(zeroSize, 0);
  std::string zeroHeader = spool;
  zeroHeader[4] = zeroHeader[5] = zeroHeader[6] = zeroHeader[7] = '\0';
  const std::string cases[] = {spool.substr(0, spool.size() - 10), spool.substr(0, spool.size() - 1), zeroSize,
                               zeroHeader, spool.substr(0, 20)};
  for (const std::string& data : cases) EXPECT_TRUE(WalkEmfSpool(data).Damaged) << data.size();
}

TEST(EmfFilter, RecordRules) {
  EmfFilterState state;
  const std::string page = Metafile({
      EmfBrush(3, 0, 0x00FFFFFF),           // solid white
      EmfBrush(4, 0, 0x00808080),           // grey
      EmfSelect(3), EmfPolygon16(10, 10, 50, 50),     // white brush: dropped
      EmfSelect(4), EmfPolygon16(10, 10, 60, 60),     // grey: kept
      EmfPolygon16(0, 0, 2479, 3507),                 // the page's bounds: dropped
      EmfBitBlt(100, 200, 500, 1),                    // a one-pixel line: a rectangle
      EmfBitBlt(100, 200, 500, 40),                   // a picture: kept
      EmfBkMode(2),                                   // opaque: made transparent
  });
  const FilteredMetafile out = FilterEmfRecords(page, state);
  EXPECT_FALSE(out.Damaged);
  EXPECT_EQ(Types(out.Bytes), (std::vector<std::uint32_t>{1, 18, 39, 39, 37, 37, 86, 43, 76, 18, 14}));
  const auto records = Records(out.Bytes);
  EXPECT_EQ(Get32(records[7].second, 8), 100u);
  EXPECT_EQ(Get32(records[7].second, 16), 599u);
  EXPECT_EQ(Get32(records[7].second, 20), 200u);
  EXPECT_EQ(Get32(records[9].second, 8), 1u);
  // The header counts the records and bytes it now holds.
  EXPECT_EQ(Get32(out.Bytes, 48), out.Bytes.size());
  EXPECT_EQ(Get32(out.Bytes, 52), records.size());
  EXPECT_EQ(state.PageBounds, (std::array<std::int32_t, 4>{0, 0, 2479, 3507}));
  EXPECT_FALSE(state.WhiteBrushSelected);
}

// A line at the edge of the coordinate range keeps its far edge in range.
TEST(EmfFilter, LineAtTheCoordinateLimits) {
  EmfFilterState state;
  const std::string page = Metafile({EmfBitBlt(INT32_MAX - 5, INT32_MIN, 100, 1), EmfBitBlt(-100, INT32_MIN, 1, -50)});
  const auto records = Records(FilterEmfRecords(page, state).Bytes);
  ASSERT_EQ(records.size(), 5u);
  const auto edge = [&](int record, int at) { return static_cast<std::int32_t>(Get32(records[record].second, at)); };
  EXPECT_EQ(edge(2, 16), INT32_MAX);
  EXPECT_EQ(edge(2, 20), INT32_MIN);
  EXPECT_EQ(edge(3, 16), -100);
  EXPECT_EQ(edge(3, 20), INT32_MIN);
}

TEST(EmfFilter, TextBecomesPlainRuns) {
  EmfFilterState state;
  state.NonPostScriptHead = true;
  // "Hi" by glyph index: 'H' 72 - 28, 'i' 105 - 28.
  const std::u16string glyphs{static_cast<char16_t>(72 - 28), static_cast<char16_t>(105 - 28)};
  std::string cut = EmfTextW(1, 2, u"Lost");
  cut[8 + 40] = '\x7F';  // the text offset points past the record
  const std::string page = Metafile({EmfTextW(300, 400, glyphs, 0x10), EmfTextW(300, 500, u"Plain"), cut,
                                     EmfSmallText(10, 20, "Tot\xAC" "al"), EmfSmallText(1, 2, std::string(300, 'x'))});
  const FilteredMetafile out = FilterEmfRecords(page, state);
  const auto records = Records(out.Bytes);
  ASSERT_EQ(Types(out.Bytes), (std::vector<std::uint32_t>{1, 18, 84, 84, 83, 83, 14}));
  auto textOf = [](const std::string& rec, bool wide) {
    const std::uint32_t n = Get32(rec, 44), offset = Get32(rec, 48);
    std::string text;
    for (std::uint32_t i = 0; i < n; ++i) text += rec[offset + (wide ? 2 * i : i)];
    return text;
  };
  EXPECT_EQ(textOf(records[2].second, true), "Hi");
  EXPECT_EQ(Get32(records[2].second, 52), 0u);  // no glyph indexes, no options
  EXPECT_EQ(Get32(records[2].second, 36), 300u);
  EXPECT_EQ(Get32(records[2].second, 72), 0u);  // no spacing array
  EXPECT_EQ(textOf(records[3].second, true), "Plain");
  EXPECT_EQ(textOf(records[4].second, false), "Tot\x80" "al");
  EXPECT_EQ(Get32(records[4].second, 36), 10u);
  EXPECT_EQ(Get32(records[5].second, 44), 255u);  // cut at 255 bytes
}

TEST(EmfFilter, GlyphIndexesAndHighCharacters) {
  EXPECT_EQ(GlyphIndexesToText(u"\x0024\x00E4\x00B3", true), u"\x0040\x00E4\x002D");
  EXPECT_EQ(GlyphIndexesToText(u"\x0024\x00E3\x00B6", false), u"\x0041\x00E3\x0091");
  EXPECT_EQ(GlyphIndexesToText(u"\x00B7\x00B8", true), u"\x0091\x0092");
  EXPECT_EQ(FixHighCharacters("a\xAC" "b"), "a\x80" "b");
}

TEST(EmfFilter, CutRecordsEndThePage) {
  EmfFilterState state;
  std::string page = Metafile({EmfTextW(300, 400, u"Text")});
  page.resize(page.size() - 30);
  const FilteredMetafile out = FilterEmfRecords(page, state);
  EXPECT_TRUE(out.Damaged);
  EXPECT_EQ(Types(out.Bytes), (std::vector<std::uint32_t>{1, 18}));
}

class EmfJob : public CoreTest {
 protected:
  EmfJob() {
    rt.job.folders.PortTempFolder = home.file("ZORVTemp/port01");
    fs::create_directories(rt.job.folders.PortTempFolder);
    rt.job.folders.SpoolFile = home.file("ZORVTemp/port01/spoolfile.txt");
    rt.settings.setValue(S::LogLevel_Value, 5);
  }
  std::string OldPdf() const { return home.file("ZORVTemp/port01/old.pdf"); }
};

// Whether any pixel of the area (points from the top left) is dark.
bool Inked(const std::string& pdf, int page, int left, int top, int right, int bottom) {
  pdftext::ModulePageRenderer renderer(pdf);
  const pdftext::GreyImage image = renderer.Render(page, 72);
  for (int y = top; y < bottom && y < image.Height; ++y)
    for (int x = left; x < right && x < image.Width; ++x)
      if (image.Pixels[static_cast<std::size_t>(y) * image.Width + x] < 128) return true;
  return false;
}

TEST_F(EmfJob, TwoPageSpoolFileBecomesTheJobPdf) {
  WriteFile(rt.job.folders.SpoolFile,
            SpoolFile({TextPageUnderWhiteBox(u"Invoice 4711"), TextPageUnderWhiteBox(u"Delivery 0815")}));
  ASSERT_EQ(ConvertEmfSpool(rt, rt.job).Failure, "");
  ASSERT_EQ(QpdfPageCount(OldPdf()), 2);
  const auto texts = PageTexts(OldPdf());
  EXPECT_NE(texts[0].find("Invoice 4711"), std::string::npos) << texts[0];
  EXPECT_NE(texts[1].find("Delivery 0815"), std::string::npos) << texts[1];
  // The white box drawn over the text is gone: the text shows.
  EXPECT_TRUE(Inked(OldPdf(), 0, 72, 36, 430, 140));
  for (const auto& entry : fs::directory_iterator(rt.job.folders.PortTempFolder))
    EXPECT_NE(entry.path().extension(), ".emf") << entry.path();

  ASSERT_EQ(ConvertJobData(rt, false).Failure, "");
  EXPECT_EQ(QpdfPageCount(JobPdfPath(rt, rt.job)), 2);
  EXPECT_FALSE(rt.job.identity.PclData);
}

TEST_F(EmfJob, AMetafilePrintedRawIsOnePage) {
  WriteFile(rt.job.folders.SpoolFile, TextPageUnderWhiteBox(u"Raw metafile"));
  ASSERT_EQ(ConvertEmfSpool(rt, rt.job).Failure, "");
  EXPECT_EQ(QpdfPageCount(OldPdf()), 1);
  EXPECT_NE(PageTexts(OldPdf())[0].find("Raw metafile"), std::string::npos);
}

TEST_F(EmfJob, DamagedDataEndsWithNoPdf) {
  const std::string spool = SpoolFile({TextPageUnderWhiteBox(u"One"), TextPageUnderWhiteBox(u"Two")});
  std::string zeroSize = SpoolFile({TextPageUnderWhiteBox(u"One")});
  Put32(zeroSize, 0x0C);
  Put32(zeroSize, 0);
  for (const std::string& data : {spool.substr(0, spool.size() - 10), zeroSize, SpoolFile({})}) {
    WriteFile(rt.job.folders.SpoolFile, data);
    EXPECT_TRUE(ConvertEmfSpool(rt, rt.job).failed());
    EXPECT_FALSE(fs::exists(OldPdf()));
  }
  // Data that is no EMF is left to the other conversions.
  WriteFile(rt.job.folders.SpoolFile, "\x1B" "E plain PCL");
  EXPECT_FALSE(ConvertEmfSpool(rt, rt.job).failed());
  EXPECT_FALSE(fs::exists(OldPdf()));
}

}  // namespace
}  // namespace zorv::test
