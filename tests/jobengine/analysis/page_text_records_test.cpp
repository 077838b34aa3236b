// Page text records: reading a record, the sort key, sorting into reading
// order, the extractor's encoding and its fall-back.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <tuple>

#include "common/folder_names.h"
#include "common/text/text_helpers.h"
#include "core/core_fixture.h"
#include "jobengine/analysis/page_text_records.h"
#include "jobengine/conversion/conversion.h"
#include "jobengine/analysis/record_encoding.h"

namespace zorv::test {
namespace {

using Lines = std::vector<std::string>;

TEST(PageTextRecords, ReadingARecord) {
  const TextRecord r = ReadTextRecord("REC(10,-20,300,40):RGB(0,2,1):Time: 12:30");
  EXPECT_TRUE(r.HasRegion);
  EXPECT_EQ(r.RegionPart, "REC(10,-20,300,40)");
  EXPECT_EQ(r.Top, -20);
  EXPECT_EQ(r.Bottom, 40);
  EXPECT_TRUE(r.HasColour);
  EXPECT_EQ(r.Green, 2);
  EXPECT_EQ(r.Blue, 1);
  EXPECT_EQ(r.Text, "Time: 12:30");
  const TextRecord name = ReadTextRecord("RGB(254,1,1):05");
  EXPECT_FALSE(name.HasRegion);
  EXPECT_EQ(name.Text, "05");
  EXPECT_FALSE(ReadTextRecord("PAGE:3").HasColour);
  EXPECT_THROW(ReadTextRecord("REC(1,2,3):RGB(0,0,0):x"), std::runtime_error);
  EXPECT_THROW(ReadTextRecord("REC(1,2,3,4):RGB(0,0,z):x"), std::runtime_error);
  EXPECT_EQ(RecordLine(1, 2, 3, 4, 5, 6, 7, "a:b"), "REC(1,2,3,4):RGB(5,6,7):a:b");
}

TEST(PageTextRecords, SortKeyHasFixedWidths) {
  EXPECT_EQ(SortKey(1, 145, 1, 2, 3, 100, 90), "00001" "0145" "001" "002" "003" "0100" "0090");
  EXPECT_EQ(SortKey(3, 0, 0, 0, 0, 0, 0).size(), 26u);
  // Values outside a part's width are held at its edge.
  EXPECT_EQ(SortKey(1, 12345, 0, 0, 0, -5, 0), "00001" "9999" "000000000" "0000" "0000");
}

struct SortCase {
  const char* what;
  bool colours;
  Lines in;
  Lines out;
};

TEST(PageTextRecords, SortingIntoReadingOrder) {
  const std::vector<SortCase> cases = {
      {"runs overlapping one line take its first run's place and order by left",
       false,
       {"PAGE:1", "REC(100,200,300,240):RGB(0,0,0):next line", "REC(500,100,700,140):RGB(0,0,0):12345",
        "REC(100,90,400,145):RGB(0,0,0):Invoice"},
       {"PAGE:1", "REC(100,90,400,145):RGB(0,0,0):Invoice", "REC(500,100,700,140):RGB(0,0,0):12345",
        "REC(100,200,300,240):RGB(0,0,0):next line"}},
      {"colours out of the key: a line orders by left",
       false,
       {"PAGE:1", "REC(100,10,200,20):RGB(0,0,0):black", "REC(50,10,90,20):RGB(255,0,0):red"},
       {"PAGE:1", "REC(50,10,90,20):RGB(255,0,0):red", "REC(100,10,200,20):RGB(0,0,0):black"}},
      {"colours in the key: a line orders by colour first",
       true,
       {"PAGE:1", "REC(100,10,200,20):RGB(0,0,0):black", "REC(50,10,90,20):RGB(255,0,0):red"},
       {"PAGE:1", "REC(100,10,200,20):RGB(0,0,0):black", "REC(50,10,90,20):RGB(255,0,0):red"}},
      {"two runs at one place that differ by colour order by their text",
       false,
       {"PAGE:1", "REC(1,1,2,2):RGB(0,0,9):a", "REC(1,1,2,2):RGB(0,0,1):b"},
       {"PAGE:1", "REC(1,1,2,2):RGB(0,0,1):b", "REC(1,1,2,2):RGB(0,0,9):a"}},
      {"near-white text is read as near black; pure white stays",
       true,
       {"PAGE:1", "REC(1,1,2,2):RGB(250,250,250):light", "REC(3,1,4,2):RGB(255,255,255):white",
        "REC(5,1,6,2):RGB(240,250,234):grey"},
       {"PAGE:1", "REC(1,1,2,2):RGB(5,5,5):light", "REC(5,1,6,2):RGB(240,250,234):grey",
        "REC(3,1,4,2):RGB(255,255,255):white"}},
      {"without colours in the key near-white stays as written",
       false,
       {"PAGE:1", "REC(1,1,2,2):RGB(250,250,250):light"},
       {"PAGE:1", "REC(1,1,2,2):RGB(250,250,250):light"}},
      {"a run written twice at one place is kept once, on its page only",
       false,
       {"PAGE:1", "REC(1,1,2,2):RGB(0,0,0):Same", "REC(1,1,2,2):RGB(0,0,0):SAME", "PAGE:2",
        "REC(1,1,2,2):RGB(0,0,0):Same"},
       {"PAGE:1", "REC(1,1,2,2):RGB(0,0,0):Same", "PAGE:2", "REC(1,1,2,2):RGB(0,0,0):Same"}},
      {"runs at one place order by their text without regard to case, beyond ASCII too",
       false,
       {"PAGE:1", "REC(1,1,2,2):RGB(0,0,0):\xC3\x96lfass", "REC(1,1,2,2):RGB(0,0,0):Zebra",
        "REC(1,1,2,2):RGB(0,0,0):\xC3\xA4rger", "REC(1,1,2,2):RGB(0,0,0):apfel"},
       {"PAGE:1", "REC(1,1,2,2):RGB(0,0,0):apfel", "REC(1,1,2,2):RGB(0,0,0):Zebra",
        "REC(1,1,2,2):RGB(0,0,0):\xC3\xA4rger", "REC(1,1,2,2):RGB(0,0,0):\xC3\x96lfass"}},
      {"runs at one place that differ only by case are one, folded letters beyond ASCII too",
       false,
       {"PAGE:1", "REC(1,1,2,2):RGB(0,0,0):\xC3\x84rger", "REC(1,1,2,2):RGB(0,0,0):\xC3\xA4RGER",
        "REC(1,1,2,2):RGB(0,0,0):kelvin", "REC(1,1,2,2):RGB(0,0,0):\xE2\x84\xAA" "elvin"},
       {"PAGE:1", "REC(1,1,2,2):RGB(0,0,0):kelvin", "REC(1,1,2,2):RGB(0,0,0):\xC3\x84rger"}},
      {"pages keep their order, each page line first",
       false,
       {"PAGE:1", "REC(1,500,2,600):RGB(0,0,0):low", "PAGE:2", "REC(1,1,2,2):RGB(0,0,0):top of 2", "PAGE:3"},
       {"PAGE:1", "REC(1,500,2,600):RGB(0,0,0):low", "PAGE:2", "REC(1,1,2,2):RGB(0,0,0):top of 2", "PAGE:3"}},
      {"parts that are no number sort as 0 and the record stays as it is",
       false,
       {"PAGE:1", "REC(9,9,9,9):RGB(0,0,0):b", "REC(x,1,2,3):RGB(0,0,0):a"},
       {"PAGE:1", "REC(x,1,2,3):RGB(0,0,0):a", "REC(9,9,9,9):RGB(0,0,0):b"}},
      {"coordinates past the key's width never cut into the record",
       false,
       {"PAGE:1", "REC(-5,10,20,30):RGB(0,0,0):left of the page", "REC(123456,10,123460,99999):RGB(0,0,0):far"},
       {"PAGE:1", "REC(-5,10,20,30):RGB(0,0,0):left of the page", "REC(123456,10,123460,99999):RGB(0,0,0):far"}},
  };
  for (const SortCase& c : cases) {
    SCOPED_TRACE(c.what);
    SortOptions options;
    options.ColourInKey = c.colours;
    EXPECT_EQ(SortPageTextRecords(c.in, options), c.out);
  }
}

TEST(PageTextRecords, BarcodeRecordsJoinTheirPages) {
  SortOptions options;
  options.BarcodeRecords = SortKey(1, 50, 0, 0, 0, 10, 40) + "REC(10,40,90,50):RGB(141,219,8):4006381333931\r\n" +
                           SortKey(1, 50, 0, 0, 0, 10, 40) + "REC(10,40,90,50):RGB(141,219,8):4006381333931\r\n";
  EXPECT_EQ(SortPageTextRecords({"PAGE:1", "REC(1,100,2,120):RGB(0,0,0):text", "PAGE:2"}, options),
            (Lines{"PAGE:1", "REC(10,40,90,50):RGB(141,219,8):4006381333931", "REC(1,100,2,120):RGB(0,0,0):text",
                   "PAGE:2"}));
}

// A run of `pages` pages of records with what a document may throw at the
// sort: runs that overlap one visual line, written right to left, a run
// written twice at one place, texts that differ only in letter case.
Lines ManyPages(int pages, int firstPage = 1) {
  Lines lines;
  for (int p = firstPage; p < firstPage + pages; ++p) {
    lines.push_back("PAGE:" + std::to_string(p));
    for (int line = 0; line < 6; ++line) {
      const int top = 100 + line * 18;
      lines.push_back(RecordLine(700, top + 1, 850, top + 15, 0, 0, 0, std::to_string(line * 3.75)));
      lines.push_back(RecordLine(100, top, 650, top + 16, line % 3 ? 0 : 250, 240, 251, "Line " + std::to_string(line)));
    }
    lines.push_back(RecordLine(100, 500, 300, 520, 0, 0, 0, "Total"));
    lines.push_back(RecordLine(100, 500, 300, 520, 0, 0, 0, "Total"));
    lines.push_back(RecordLine(100, 500, 300, 520, 0, 0, 0, p % 2 ? "CASE" : "case"));
  }
  return lines;
}

Lines Joined(std::vector<Lines> parts) {
  Lines all;
  for (Lines& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// The text in pieces of whole lines: a new piece at every page line (as the
// extractor gives it), or every seven lines, wherever they fall.
RecordPieces Cut(std::string_view text, bool atPages) {
  RecordPieces pieces;
  std::size_t lines = 0;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find('\n', at), text.size() - 1) + 1;
    const std::string_view line = text.substr(at, end - at);
    if (pieces.empty() || (atPages ? line.rfind("PAGE:", 0) == 0 : lines % 7 == 0)) pieces.emplace_back();
    pieces.back() += line;
    ++lines;
    at = end;
  }
  return pieces;
}

TEST(PageTextRecords, PagesSortedSideBySideGiveTheOneThreadOrder) {
  const std::string barcodes = SortKey(40, 50, 0, 0, 0, 10, 40) + "REC(10,40,90,50):RGB(141,219,8):4006381333931\r\n" +
                               SortKey(3, 50, 0, 0, 0, 10, 40) + "REC(10,40,90,50):RGB(141,219,8):96385074\r\n" +
                               SortKey(40, 500, 0, 0, 0, 100, 500) + RecordLine(100, 500, 300, 520, 0, 0, 0, "Total") +
                               "\r\n";
  struct Case {
    const char* what;
    Lines in;
  };
  const std::vector<Case> cases = {
      {"pages in order", ManyPages(40)},
      {"records before the first page line", Joined({{RecordLine(1, 1, 2, 2, 0, 0, 0, "lead"), "RGB(0,0,0):name"},
                                                     ManyPages(40)})},
      {"pages out of order", Joined({ManyPages(10, 21), ManyPages(10, 1), ManyPages(10, 11), ManyPages(10, 31)})},
      {"a page number twice: its runs meet, equal lines in the order written",
       Joined({ManyPages(20, 1), ManyPages(20, 1)})},
      {"page lines without a number, and lines of no record",
       Joined({ManyPages(12), {"PAGE:", RecordLine(5, 5, 6, 6, 0, 0, 0, "x"), "junk", "PAGE:x"}, ManyPages(12, 13),
               {"PAGE:99999999", RecordLine(5, 5, 6, 6, 0, 0, 0, "far")}})},
      {"no records", {}},
  };
  for (const Case& c : cases) {
    for (const bool colours : {false, true}) {
      for (const bool withBarcodes : {false, true}) {
        SCOPED_TRACE(std::string(c.what) + (colours ? ", colours in the key" : "") +
                     (withBarcodes ? ", barcode records" : ""));
        SortOptions options;
        options.ColourInKey = colours;
        if (withBarcodes) options.BarcodeRecords = barcodes;
        options.Threads = 1;
        const Lines oneThread = SortPageTextRecords(c.in, options);
        // The file's text, its lines ending in CR LF or LF, the last in none.
        std::string text;
        for (std::size_t i = 0; i < c.in.size(); ++i) text += c.in[i] + (i + 1 == c.in.size() ? "" : i % 3 ? "\r\n" : "\n");
        for (const int threads : {1, 3, 8}) {
          options.Threads = threads;
          EXPECT_EQ(SortPageTextRecords(c.in, options), oneThread) << threads << " threads";
          EXPECT_EQ(SortRecordText(text, options), oneThread) << threads << " threads, from the text";
          RecordPieces pages = Cut(text, true), sevens = Cut(text, false);
          EXPECT_EQ(SortRecordPieces(pages, options), oneThread) << threads << " threads, a piece a page";
          EXPECT_EQ(SortRecordPieces(sevens, options), oneThread) << threads << " threads, pieces of seven lines";
          // Each page's piece is given up once it is in the sort.
          EXPECT_TRUE(std::all_of(pages.begin(), pages.end(), [](const std::string& p) { return p.empty(); }))
              << threads << " threads";
        }
      }
    }
  }
}

TEST(PageTextRecords, LinesReadAheadAsReadWhenUsed) {
  Lines lines;
  for (int p = 1; p <= 64; ++p) {
    lines.push_back("PAGE:" + std::to_string(p));
    lines.push_back(RecordLine(10, p, 300, p + 20, p % 256, 2, 1, "Time: 12:" + std::to_string(p)));
    lines.push_back("RGB(254,1,1):0" + std::to_string(p % 10));
    if (p % 9 == 0) lines.push_back("REC(1," + std::to_string(p) + "x,3,4):RGB(0,0,0):bad");
    if (p % 13 == 0) lines.push_back("REC(1,2,3,4):RGB(0,99999999999,0):too big");
    lines.push_back("no record at all");
    lines.push_back("REC(1,2,3,4)");
    lines.push_back("REC(1,2,3,4):RGB(5,6,7)");  // without "):" the ")" is part of the blue
  }
  const std::vector<RecordParts> parts = ReadRecordParts(lines);
  ASSERT_EQ(parts.size(), lines.size());
  int bad = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(lines[i]);
    const RecordParts& got = parts[i];
    if (IsPageLine(lines[i])) {
      EXPECT_EQ(got.Status, RecordParts::State::NotRead);
      continue;
    }
    try {
      const TextRecord expected = ReadTextRecord(lines[i]);
      ASSERT_EQ(got.Status, RecordParts::State::Read);
      EXPECT_NO_THROW(got.Check(lines[i]));
      EXPECT_EQ(RecordLine(got.Left, got.Top, got.Right, got.Bottom, got.Red, got.Green, got.Blue, got.Text(lines[i])),
                RecordLine(expected.Left, expected.Top, expected.Right, expected.Bottom, expected.Red, expected.Green,
                           expected.Blue, expected.Text));
      EXPECT_EQ(got.HasRegion ? std::string(got.RegionPart(lines[i])) : "", expected.RegionPart);
      EXPECT_EQ(got.HasRegion, expected.HasRegion);
      EXPECT_EQ(got.HasColour, expected.HasColour);
    } catch (const std::runtime_error& e) {
      ++bad;
      EXPECT_EQ(got.Status, RecordParts::State::Bad);
      try {
        got.Check(lines[i]);
        ADD_FAILURE() << "a bad line read ahead must throw when used";
      } catch (const std::runtime_error& again) {
        EXPECT_STREQ(again.what(), e.what());
      }
    }
  }
  EXPECT_EQ(bad, 7 + 4 + 64);
}

// Trimmed and read in one pass, shared out among threads or not, the lines
// and their parts are those of lines trimmed first and read after.
TEST(PageTextRecords, LinesTrimmedAsTheyAreReadEndAsTrimmedFirst) {
  Lines padded;
  for (int p = 1; p <= 64; ++p) {
    padded.push_back(p % 2 ? " PAGE:" + std::to_string(p) + "\r" : "PAGE:" + std::to_string(p));
    padded.push_back("\t" + RecordLine(10, p, 300, p + 20, p % 256, 2, 1, "Total  due ") + "  ");
    padded.push_back(RecordLine(1, 2, 3, 4, 0, 0, 0, "kept as it is"));
    padded.push_back("   ");
    if (p % 9 == 0) padded.push_back("  REC(1," + std::to_string(p) + "x,3,4):RGB(0,0,0):bad ");
  }
  Lines trimmed;
  for (const std::string& line : padded) trimmed.push_back(Trim(line));
  const std::vector<RecordParts> expected = ReadRecordParts(trimmed);
  const auto fields = [](const RecordParts& r) {
    return std::make_tuple(r.Status, r.HasRegion, r.HasColour, r.Left, r.Top, r.Right, r.Bottom, r.Red, r.Green,
                           r.Blue, r.RegionLength, r.TextStart, r.TextLength);
  };
  for (const int pages : {0, 1, 64}) {
    SCOPED_TRACE(pages);
    Lines lines = padded;
    const std::vector<RecordParts> parts = TrimAndReadRecordParts(lines, pages);
    EXPECT_EQ(lines, trimmed);
    ASSERT_EQ(parts.size(), expected.size());
    for (std::size_t i = 0; i < parts.size(); ++i) EXPECT_EQ(fields(parts[i]), fields(expected[i])) << trimmed[i];
  }
}

class PageTextFileTest : public CoreTest {
 protected:
  PageTextFileTest() {
    rt.job.folders.PortTempFolder = home.file("port");
    std::filesystem::create_directories(rt.job.folders.PortTempFolder);
    rt.job.identity.UserName = "anna";
  }
  std::string Records() { return PortTempFile(rt, rt.job, names::PageTextRecordsFileName); }
};

TEST_F(PageTextFileTest, SortTempRewritesTheFileInPlace) {
  rt.settings.setChecked(S::SortOnRGBValues_Checked, true);
  WriteFile(Records(), "PAGE:1\nREC(5,1,6,2):RGB(0,0,0):b\r\nREC(1,1,2,2):RGB(245,245,245):a\r\n");
  SortTemp(rt, Records());
  EXPECT_EQ(ReadFile(Records()), "PAGE:1\r\nREC(5,1,6,2):RGB(0,0,0):b\r\nREC(1,1,2,2):RGB(10,10,10):a\r\n");
  std::filesystem::remove(Records());
  EXPECT_THROW(SortTemp(rt, Records()), std::runtime_error);
}

TEST_F(PageTextFileTest, RecordsInTheAskedEncodingBecomeUtf8) {
  WriteFile(Records(), "REC(1,1,2,2):RGB(0,0,0):\xE0\xE1\r\n");
  ConvertRecordsToUtf8(Records(), "iso-8859-8");
  EXPECT_EQ(ReadFile(Records()), "REC(1,1,2,2):RGB(0,0,0):\xD7\x90\xD7\x91\r\n");
  ConvertRecordsToUtf8(Records(), "iso-8859-8");  // UTF-8 stays as it is
  EXPECT_EQ(ReadFile(Records()), "REC(1,1,2,2):RGB(0,0,0):\xD7\x90\xD7\x91\r\n");
  WriteFile(Records(), "RGB(0,0,0):M\xFCller \x80\r\n");
  ConvertRecordsToUtf8(Records(), "UTF-8");
  EXPECT_EQ(ReadFile(Records()), "RGB(0,0,0):M\xC3\xBCller \xE2\x82\xAC\r\n");
}

// Records in pieces become what the text put together would become: one
// piece that is not UTF-8 makes every piece read in the asked encoding, and
// one byte the encoding lacks makes them all Windows-1252.
TEST(RecordEncoding, PiecesBecomeWhatTheWholeTextBecomes) {
  struct Case {
    const char* what;
    const char* encoding;
    RecordPieces in;
    RecordPieces out;
  };
  const std::vector<Case> cases = {
      {"UTF-8 throughout stays", "iso-8859-1", {"PAGE:1\r\n:Gr\xC3\xBC\r\n", "PAGE:2\r\n:a\r\n"},
       {"PAGE:1\r\n:Gr\xC3\xBC\r\n", "PAGE:2\r\n:a\r\n"}},
      {"a page that reads as UTF-8 is converted with the others", "iso-8859-1",
       {"PAGE:1\r\n:\xC3\xBC\r\n", "PAGE:2\r\n:\xFC\r\n"},
       {"PAGE:1\r\n:\xC3\x83\xC2\xBC\r\n", "PAGE:2\r\n:\xC3\xBC\r\n"}},
      {"a byte the encoding lacks, after a page converted", "iso-8859-7",
       {"PAGE:1\r\n:\xE1\r\n", "PAGE:2\r\n:\xFF\r\n"},
       {"PAGE:1\r\n:\xC3\xA1\r\n", "PAGE:2\r\n:\xC3\xBF\r\n"}},
      {"an encoding that is no ISO 8859 part", "windows-1250", {"PAGE:1\r\n:\x80\r\n", "\x8A\r\n"},
       {"PAGE:1\r\n:\xE2\x82\xAC\r\n", "\xC5\xA0\r\n"}},
  };
  for (const Case& c : cases) {
    RecordPieces pieces = c.in;
    EXPECT_EQ(ConvertRecordTextToUtf8(pieces, c.encoding), c.in != c.out) << c.what;
    EXPECT_EQ(pieces, c.out) << c.what;
    std::string whole;
    for (const std::string& piece : c.in) whole += piece;
    ConvertRecordTextToUtf8(whole, c.encoding);
    std::string joined;
    for (const std::string& piece : c.out) joined += piece;
    EXPECT_EQ(whole, joined) << c.what;
  }
}

TEST_F(PageTextFileTest, AnExtractorThatGivesNothingLeavesOneEmptyPage) {
  for (bool traced : {false, true}) {
    rt.settings.setChecked(S::Debugging_Checked, traced);
    WriteFile(Records(), "stale\r\n");
    EXPECT_EQ(ExtractPageTextRecords(rt, rt.job), RecordPieces{"PAGE:1\r\n"}) << traced;  // there is no job PDF
    EXPECT_EQ(ReadFile(Records()), "PAGE:1\r\n");
  }
}

// The port's converter may read the job PDF's records beside the
// conversion that wrote it; they stand for the file only while it is as
// that conversion left it, and only for the extractor's options it read
// them with. Otherwise the job reads the file itself (here: no PDF it can
// read, so one empty page).
TEST_F(PageTextFileTest, WhatTheConverterReadStandsForTheJobPdfWhileItIsUnchanged) {
  const RecordPieces read = {"PAGE:1\r\nREC(1,1,2,2):RGB(0,2,1):read by the converter\r\n"};
  const RecordPieces own = {"PAGE:1\r\n"};
  const std::string pdf = JobPdfPath(rt, rt.job);
  WriteFile(PortTempFile(rt, rt.job, names::SpoolFileName), "%!PS\nshowpage\n");
  struct Case {
    const char* what;
    std::function<void()> afterConversion;
    RecordPieces expected;
  };
  const std::vector<Case> cases = {
      {"unchanged", [] {}, read},
      {"the PDF rewritten", [&] { WriteFile(pdf, "%PDF-1.4 rewritten, longer\n"); }, own},
      {"the PDF removed", [&] { std::filesystem::remove(pdf); }, own},
      {"another character set asked",
       [&] { rt.settings.set(S::CharacterTable_Text, "ISO-8859-2 (Central European)"); }, own},
      {"a traced run, which writes the extractor's file", [&] { rt.settings.setChecked(S::Debugging_Checked, true); },
       own},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rt.settings.setChecked(S::Debugging_Checked, false);
    rt.settings.set(S::CharacterTable_Text, "");
    WriteFile(pdf, "%PDF-1.4 as converted\n");
    AskConverterForText(rt, rt.job);
    ASSERT_TRUE(rt.job.convertedText.Asked);
    ToolResult run;
    run.TextPages = read;
    KeepConverterText(rt.job, run);
    EXPECT_FALSE(rt.job.convertedText.Asked);
    c.afterConversion();
    EXPECT_EQ(ExtractPageTextRecords(rt, rt.job), c.expected);
    // Taken once: a second reading reads the file.
    EXPECT_EQ(ExtractPageTextRecords(rt, rt.job), own);
  }
  // Data large enough for the job's own page workers is not asked for.
  WriteFile(PortTempFile(rt, rt.job, names::SpoolFileName), std::string(1 << 20, ' '));
  AskConverterForText(rt, rt.job);
  EXPECT_FALSE(rt.job.convertedText.Asked);
}

}  // namespace
}  // namespace zorv::test
