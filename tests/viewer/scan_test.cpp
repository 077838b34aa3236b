// Scanning to PDF in the viewer without its window: the template's numbers
// and names, the scan tray, and scan runs from the tray's pictures and from
// a page source standing in for the scanner.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <tuple>

#include "jobengine/output/output_target_lock.h"
#include "platform/pdf/incremental_append.h"
#include "platform/pdf/page_geometry.h"
#include "platform/pdftext/text_module.h"
#include "platform/scan/rgb_picture.h"
#include "test_support.h"
#include "tray_fixtures.h"
#include "viewer/output_tray.h"
#include "viewer/scan_run.h"
#include "viewer/scan_template.h"
#include "viewer/scan_tray.h"

namespace zorv::test {
namespace {

namespace fs = std::filesystem;

// Makes a test picture with fixed red and blue and a green that climbs by one per pixel and wraps
// at 256: pixel 257 gets green 1.
scan::RgbPicture Picture(int width, int height) {
  scan::RgbPicture picture;
  picture.Width = width;
  picture.Height = height;
  // The cast comes first so that the product is computed in size_t and not in int.
  picture.Pixels.resize(static_cast<std::size_t>(width) * height * 3);
  for (std::size_t i = 0; i < picture.Pixels.size(); i += 3) {
    picture.Pixels[i] = 200;
    picture.Pixels[i + 1] = static_cast<unsigned char>(i / 3 % 256);
    picture.Pixels[i + 2] = 40;
  }
  return picture;
}

// A 24-bit BMP of that size, as Windows writes one.
std::string Bmp(int width, int height) {
  // BMP rows are padded to a multiple of four bytes: 30 pixels take 90 bytes and become 92, so a
  // 30 x 40 picture has 54 + 92 * 40 = 3734 bytes.
  const int stride = (width * 3 + 3) / 4 * 4;
  const std::uint32_t size = 54 + static_cast<std::uint32_t>(stride * height);
  std::string bytes(size, '\0');
  // Writes a number with its lowest byte first, as BMP headers require, whatever the byte order of
  // the machine.
  const auto put = [&](std::size_t at, std::uint32_t value, int length) {
    for (int i = 0; i < length; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
  };
  bytes[0] = 'B';
  bytes[1] = 'M';
  put(2, size, 4);
  // The pixels start at byte 54, behind the 14-byte file header and the 40-byte info header whose
  // own length follows.
  put(10, 54, 4);
  put(14, 40, 4);
  put(18, static_cast<std::uint32_t>(width), 4);
  put(22, static_cast<std::uint32_t>(height), 4);
  put(26, 1, 2);
  put(28, 24, 2);
  for (std::size_t i = 54; i < bytes.size(); ++i) bytes[i] = static_cast<char>(0x80);
  return bytes;
}

// A missing or unreadable PDF counts as no pages, so tests can compare page counts even when no
// file should exist.
std::vector<pdf::PageGeometry> Pages(const std::string& pdf) {
  try {
    return pdf::PageGeometries({pdf, ""});
  } catch (const std::exception&) {
    return {};
  }
}

TEST(ScanTemplate, PageSizesQualityAndNumbers) {
  // Widths are in pixels at 600 per inch: LETTER is 8.5 * 600 = 5100. Names that are not known,
  // such as "Tabloid" or an empty one, get the A4 width.
  const std::pair<const char*, int> widths[] = {{"A4", 4961}, {"LETTER", 5100}, {"LEDGER", 6600}, {"LEGAL", 5100},
                                                {"11x17", 6600}, {"A3", 7016}, {"A5", 3496}, {"B4", 5906},
                                                {"B5", 4299}, {"Tabloid", 4961}, {"", 4961}};
  for (const auto& [paper, width] : widths) EXPECT_EQ(ScanPageWidth(paper), width) << paper;
  // The height keeps the picture's proportions and is rounded: 4961 * 1500 / 2000 = 3720.75 gives
  // 3721. A picture without width gives 0 instead of a division by zero.
  EXPECT_EQ(ScanPageHeight(4961, 2000, 1500), 3721);
  EXPECT_EQ(ScanPageHeight(4961, 30, 40), 6615);
  EXPECT_EQ(ScanPageHeight(4961, 0, 40), 0);

  // The level is not always the number in the text: "35%" means 25 and "25%" means 10. Anything
  // unknown gives full quality.
  const std::pair<const char*, int> levels[] = {{"100%", 100}, {"75%", 75}, {"50%", 50}, {"35%", 25},
                                                {"25%", 10},   {"90%", 100}, {"", 100}};
  for (const auto& [quality, level] : levels) EXPECT_EQ(JpegQualityLevel(quality), level) << quality;

  // Leading zeros are kept and a carry may lengthen the number, as 999 becomes 1000. Text that is
  // no number counts as zero of the same length, so "abc" gives "001". The last row is too large
  // for a signed 64-bit integer.
  const std::pair<const char*, const char*> numbers[] = {{"0000000041", "0000000042"}, {"9", "10"}, {"0099", "0100"},
                                                         {"999", "1000"}, {"", "1"}, {"abc", "001"},
                                                         {"12345678901234567899", "12345678901234567900"}};
  for (const auto& [number, next] : numbers) EXPECT_EQ(NextDocumentNumber(number), next) << number;

  // Square brackets are replaced too: they frame the fields in the file names of template scans.
  EXPECT_EQ(SafeFileName("a/b\\c:d*e?f\"g<h>i|j[k]l\tm"), "a_b_c_d_e_f_g_h_i_j_k_l_m");
  EXPECT_EQ(SafeFileName(std::string(300, 'x')).size(), 255u);
  EXPECT_EQ(ScanInfoPath("/u/Output Tray/Output.pdf"), "/u/Output Tray/Output.txt");
}

// Each test gets its own folder tree, with user alice's two trays and the common folder beside
// hers. A test puts pictures into the scan tray or supplies a page source, calls RunScan, and then
// looks at the PDF, the settings, the log and the prompts.
class ScanRunTest : public ::testing::Test {
 protected:
  ScanRunTest() : prompter_(said_), shell_(said_), session_(rt_, prompter_, shell_) {
    session_.Folder = root_.file("alice");
    session_.Account = "alice";
    session_.Computer = "host1";
    session_.ViewerUserName = "alice";
    session_.Edition.SettingsFile = "ScrivaneZORVView.ini";
    session_.Edition.ScanTemplateFile = "ScrivaneZORVForm.ini";
    fs::create_directories(root_.file("alice/Output Tray"));
    fs::create_directories(root_.file("alice/Scan Tray"));
    fs::create_directories(root_.file("Common"));
    PutScanDefaults(rt_.settings, true);
    // Tests start without a template, so scans go to the output tray until a test sets a form
    // number.
    rt_.settings.set(S::FormNumber_Text, kNoScanTemplate);
  }
  std::string TrayPicture(const std::string& name) const { return root_.file("alice/Scan Tray/" + name); }
  std::string Tray() const { return TrayPdfPath(session_.Folder); }
  // Reading also empties the stream, so a second call returns just what was said since the first.
  std::string Said() {
    std::string text = said_.str();
    said_.str("");
    return text;
  }
  // A page source of `pages` pages of that size, failing after them when
  // `failure` is given.
  static PageSource Scanned(int pages, int width, int height, std::string failure = "") {
    // The arguments are captured by value because the source is called long after Scanned has
    // returned. On failure it still reports the pages it delivered before.
    return [=](const scan::ScanRequest&, const std::function<void(scan::RgbPicture&&)>& page) {
      for (int i = 0; i < pages; ++i) page(Picture(width, height));
      return scan::ScanResult{failure.empty() ? Outcome{} : Outcome::Failed(failure), pages};
    };
  }
  static PageSource NoScanner() {
    return [](const scan::ScanRequest&, const std::function<void(scan::RgbPicture&&)>&) {
      // ADD_FAILURE marks the test as failed without stopping it, so an empty result is still
      // returned to RunScan.
      ADD_FAILURE() << "the scanner was asked although the tray held pictures";
      return scan::ScanResult{};
    };
  }

  TempFolder root_;
  Process rt_;
  std::ostringstream said_;
  ScriptedPrompter prompter_;
  ScriptedShell shell_;
  ViewerSession session_;
  int drawn_ = 0;
  std::function<void()> pageAdded_ = [this] { ++drawn_; };
};

TEST_F(ScanRunTest, TrayPicturesBecomeTrayPagesAndARow) {
  WriteFile(TrayPicture("a.jpg"), scan::EncodeJpeg(Picture(2000, 1500), 90));
  // The upper-case extension must be accepted, while the PNG below must be left alone.
  WriteFile(TrayPicture("b.BMP"), Bmp(30, 40));
  WriteFile(TrayPicture("c.png"), "not taken");
  const ScanRunResult r = RunScan(session_, NoScanner(), pageAdded_);
  EXPECT_EQ(r.Added, 2);
  EXPECT_EQ(Said(), "");
  const std::vector<pdf::PageGeometry> pages = Pages(Tray());
  ASSERT_EQ(pages.size(), 2u);
  // 4961 x 3721 page pixels at 600 per inch; the BMP's page is taller than wide.
  EXPECT_NEAR(pages[0].Width, 595.3, 0.05);
  EXPECT_NEAR(pages[0].Height, 446.5, 0.05);
  // One page pixel is 72 / 600 = 0.12 points. The 30 x 40 picture becomes 4961 * 40 / 30 = 6615
  // pixels high, about 793.8 points.
  EXPECT_NEAR(pages[1].Height, 6615 * 0.12, 0.05);
  // Pictures that became pages leave the tray. The count below is still 1 because ScanTrayCount
  // includes the PNG, which ScanTrayPictures does not list.
  EXPECT_EQ(ScanTrayPictures(session_.Folder).size(), 0u);
  EXPECT_TRUE(fs::exists(TrayPicture("c.png")));
  EXPECT_EQ(ScanTrayCount(session_.Folder), 1);
  EXPECT_EQ(drawn_, 2);
  EXPECT_EQ(rt_.settings.value(S::OutputTrayDigits_Value), 2);
  ASSERT_EQ(session_.Log.List.Rows.size(), 1u);
  const JobListRow& row = session_.Log.List.Rows[0];
  EXPECT_EQ(row.Icon, 100);
  ASSERT_GE(row.Columns.size(), 10u);
  EXPECT_EQ(row.Columns[1], "alice");
  EXPECT_EQ(row.Columns[3], "Output Tray/Output.pdf");
  EXPECT_EQ(row.Columns[4], "2");
  EXPECT_EQ(row.Columns[5], "Scan Job");
  EXPECT_EQ(row.Columns[7], "Completed");
  EXPECT_EQ(session_.Log.Counters.Scan, 1);
  // The info file beside the PDF holds "Scan " with the template's name, the user and the
  // computer, with no line end after the last.
  EXPECT_EQ(ReadFile(root_.file("alice/Output Tray/Output.txt")), "Scan Scan to Output Tray\r\nalice\r\nhost1");
  // The document number counts on without a template too, and is saved.
  EXPECT_EQ(rt_.settings.text(S::DocNumber_Text), "0000000001");
  EXPECT_NE(ReadFile(root_.file("alice/ScrivaneZORVForm.ini")).find("0000000001"), std::string::npos);
}

TEST_F(ScanRunTest, ScannedPagesGoBehindTheTrayAndCountAll) {
  ASSERT_EQ(RunScan(session_, Scanned(2, 100, 50), pageAdded_).Added, 2);
  // Clearing the log leaves just the second run's row to look at.
  session_.Log = {};
  ASSERT_EQ(RunScan(session_, Scanned(3, 100, 200), pageAdded_).Added, 3);
  const std::vector<pdf::PageGeometry> pages = Pages(Tray());
  ASSERT_EQ(pages.size(), 5u);
  // The last page comes from the 100 x 200 pictures: 4961 * 2 = 9922 pixels high. This shows that
  // the new pages were put behind the old ones.
  EXPECT_NEAR(pages[4].Height, 9922 * 0.12, 0.05);
  ASSERT_EQ(session_.Log.List.Rows.size(), 1u);
  // The row and the tray digits give the pages of the whole tray, 2 + 3, while RunScan returns
  // only the 3 it added.
  EXPECT_EQ(session_.Log.List.Rows[0].Columns[4], "5");
  EXPECT_EQ(rt_.settings.value(S::OutputTrayDigits_Value), 5);
}

// An empty feeder is no error and brings no prompt. A jam brings one prompt, and the pages scanned
// before it are kept, with their info file and log row.
TEST_F(ScanRunTest, FailedScansWriteNothingOrKeepWhatCame) {
  struct Case {
    const char* name;
    PageSource source;
    int pages;        // in the tray afterwards
    int prompts;      // "Failed to scan page" boxes
  };
  const Case cases[] = {
      {"jammed at once", Scanned(0, 10, 10, "Page 1 was not scanned: Document feeder jammed"), 0, 1},
      {"feeder empty", Scanned(0, 10, 10), 0, 0},
      {"jammed on the third", Scanned(2, 10, 10, "Page 3 was not scanned: Document feeder jammed"), 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The fixture lives through the whole loop, so the tray, its info file and the log are reset
    // before each case.
    fs::remove(Tray());
    fs::remove(ScanInfoPath(Tray()));
    session_.Log = {};
    RunScan(session_, c.source, pageAdded_);
    const std::string said = Said();
    int prompts = 0;
    for (std::size_t at = said.find("Failed to scan page"); at != std::string::npos;
         at = said.find("Failed to scan page", at + 1))
      ++prompts;
    EXPECT_EQ(prompts, c.prompts) << said;
    EXPECT_EQ(Pages(Tray()).size(), static_cast<std::size_t>(c.pages));
    EXPECT_EQ(fs::exists(Tray()), c.pages > 0);
    EXPECT_EQ(fs::exists(ScanInfoPath(Tray())), c.pages > 0);
    EXPECT_EQ(session_.Log.List.Rows.size(), c.pages > 0 ? 1u : 0u);
  }
}

// One unreadable picture does not end the run: the good one still becomes a page and leaves the
// tray, while the broken one stays there for the user.
TEST_F(ScanRunTest, APictureThatFailsStaysInTheTray) {
  WriteFile(TrayPicture("broken.jpg"), "no picture at all");
  WriteFile(TrayPicture("good.jpg"), scan::EncodeJpeg(Picture(20, 10), 90));
  EXPECT_EQ(RunScan(session_, NoScanner(), pageAdded_).Added, 1);
  EXPECT_NE(Said().find("PROMPT error: Failed to scan page"), std::string::npos);
  EXPECT_TRUE(fs::exists(TrayPicture("broken.jpg")));
  EXPECT_FALSE(fs::exists(TrayPicture("good.jpg")));
  EXPECT_EQ(Pages(Tray()).size(), 1u);
}

TEST_F(ScanRunTest, TemplateScansAreStampedFilesOfTheirOwn) {
  rt_.settings.set(S::FormNumber_Text, "07");
  rt_.settings.set(S::DocNumber_Text, "0000000041");
  rt_.settings.set(S::FormName_Text, "Invoices in");
  rt_.settings.set(S::Quality_Text, "35%");
  rt_.settings.set(S::BorderSize_Text, "50");
  WriteFile(TrayPicture("a.jpg"), scan::EncodeJpeg(Picture(2000, 1500), 90));
  EXPECT_EQ(RunScan(session_, NoScanner(), pageAdded_).Added, 1);
  // The number is counted up before the file is named, so 41 in the settings gives 42 in both the
  // name and the stamp. The fields are user, computer, template and document number.
  const std::string pdf = root_.file("Common/[alice][host1][07][0000000042].PDF");
  ASSERT_EQ(Pages(pdf).size(), 1u);
  EXPECT_EQ(ReadFile(root_.file("Common/[alice][host1][07][0000000042].txt")), "Scan Invoices in\r\nalice\r\nhost1");
  // A template scan bypasses the output tray: no tray file, no log row, and the tray digits stay
  // at 0.
  EXPECT_FALSE(fs::exists(Tray()));
  EXPECT_EQ(session_.Log.List.Rows.size(), 0u);
  EXPECT_EQ(rt_.settings.value(S::OutputTrayDigits_Value), 0);
  const std::vector<pdftext::PageRecords> records = pdftext::LoadedText().ExtractTextRecords(pdf, "", nullptr, 1);
  ASSERT_EQ(records.size(), 1u);
  struct Stamp {
    std::string text;
    int red, green, blue;
    double top;
  };
  const Stamp stamps[] = {{"SCAN-ALICE-07", 2, 4, 6, 150},
                          {"SCAN-07", 8, 10, 12, 170},
                          {"0000000042", 14, 16, 18, 190},
                          {"Invoices in", 20, 22, 24, 210}};
  for (const Stamp& stamp : stamps) {
    const auto found = std::find_if(records[0].begin(), records[0].end(),
                                    [&](const pdftext::TextRecord& r) { return r.Text == stamp.text; });
    // This must be an ASSERT, since the lines below read through the iterator and it may not point
    // to the end.
    ASSERT_NE(found, records[0].end()) << stamp.text;
    EXPECT_EQ(std::tie(found->Red, found->Green, found->Blue), std::tie(stamp.red, stamp.green, stamp.blue))
        << stamp.text;
    // Page pixels at 600 per inch; records count 108 units per inch.
    EXPECT_NEAR(found->Left, 150 * 108.0 / 600, 2) << stamp.text;
    // The stamps are 20 pixels apart, which is 3.6 record units, so a tolerance of 3 still tells
    // one line from the next.
    EXPECT_NEAR(found->Top, stamp.top * 108.0 / 600, 3) << stamp.text;
  }
}

// A job adds pages between two scanned ones. RunScan must add its pages to the tray as it stands
// at the end, not to a copy taken at the start, or the job's pages would be lost.
TEST_F(ScanRunTest, PagesAJobAppendsDuringAScanStay) {
  WriteFile(Tray(), PagesPdf({100}));
  const PageSource source = [&](const scan::ScanRequest&, const std::function<void(scan::RgbPicture&&)>& page) {
    page(Picture(10, 10));
    {
      // A job appends its two pages under the tray's lock meanwhile.
      const std::optional<FileLock> lock = LockOutputFile(Tray(), std::chrono::seconds(5));
      // The lock can be had only if RunScan does not hold it while the source is delivering pages.
      // It is released at the end of this block, before the next page.
      EXPECT_TRUE(lock && lock->locked());
      WriteFile(Tray() + ".job", PagesPdf({300, 310}));
      EXPECT_TRUE(pdf::AppendPagesInPlace(Tray(), {Tray() + ".job", ""}, {}).Appended);
    }
    page(Picture(10, 10));
    return scan::ScanResult{{}, 2};
  };
  EXPECT_EQ(RunScan(session_, source, pageAdded_).Added, 2);
  const std::vector<int> widths = PageWidths(Tray());
  // One page from before, two from the job and two scanned. The scanned pages come last, although
  // the first of them was delivered before the job appended.
  ASSERT_EQ(widths.size(), 5u);
  EXPECT_EQ(widths[0], 100);
  EXPECT_EQ(widths[1], 300);
  EXPECT_EQ(widths[2], 310);
  // An A4 scan is 4961 * 0.12 = 595.3 points wide.
  EXPECT_EQ(widths[3], 595);
  EXPECT_EQ(session_.Log.List.Rows.at(0).Columns.at(4), "5");
}

TEST_F(ScanRunTest, DropsAndPastesFillTheScanTray) {
  const std::string outside = root_.file("outside");
  fs::create_directories(outside);
  struct Case {
    const char* name;
    bool taken;
  } cases[] = {{"photo.jpg", true}, {"SCAN.JPG", true}, {"page.bmp", true}, {"page.png", false},
               {"notes.txt", false}, {"photo.jpeg", false}};
  std::vector<std::string> dropped;
  for (const Case& c : cases) {
    WriteFile(outside + "/" + c.name, "x");
    dropped.push_back(outside + "/" + c.name);
  }
  // A path that does not exist is passed over and not counted, so the result stays at the three
  // pictures taken.
  dropped.push_back(outside + "/missing.jpg");
  EXPECT_EQ(DropIntoScanTray(session_.Folder, dropped), 3);
  for (const Case& c : cases) EXPECT_EQ(fs::exists(TrayPicture(c.name)), c.taken) << c.name;
  // A drop replaces a picture of the same name.
  WriteFile(outside + "/photo.jpg", "newer");
  DropIntoScanTray(session_.Folder, {outside + "/photo.jpg"});
  EXPECT_EQ(ReadFile(TrayPicture("photo.jpg")), "newer");
  // Pastes count on past pictures an earlier session left.
  WriteFile(TrayPicture("000001.bmp"), "earlier");
  WriteFile(TrayPicture(".hidden"), "");
  int counter = 0;
  // 000001.bmp is already there, so the counter moves from 0 past it to 2 and keeps that value for
  // the next paste.
  EXPECT_EQ(NextPastePath(session_.Folder, counter), TrayPicture("000002.bmp"));
  EXPECT_EQ(counter, 2);
  // The three dropped pictures and 000001.bmp make four. The hidden file does not count, and
  // NextPastePath only names a file without creating it.
  EXPECT_EQ(ScanTrayCount(session_.Folder), 4);
}

TEST_F(ScanRunTest, SwitchingTemplatesKeepsEachOnesSettings) {
  ASSERT_TRUE(SaveViewerSettings(rt_, ViewerFiles(session_)).Failure.empty());
  // Nothing has been stored for template 07 yet, so it starts with the placeholder name.
  SwitchScanTemplate(session_, "07");
  EXPECT_EQ(rt_.settings.text(S::FormName_Text), "Enter Form Name here....");
  rt_.settings.set(S::FormName_Text, "Invoices in");
  rt_.settings.set(S::DocNumber_Text, "0000000041");
  rt_.settings.set(S::PaperSize_Text, "LETTER");
  // Leaving 07 stores its values and brings back those of "--", so LETTER must not carry over to
  // the tray scan.
  SwitchScanTemplate(session_, "--");
  EXPECT_EQ(rt_.settings.text(S::FormName_Text), "Scan to Output Tray");
  EXPECT_EQ(rt_.settings.text(S::PaperSize_Text), "A4");
  EXPECT_EQ(ScanOutputPath(session_), Tray());
  SwitchScanTemplate(session_, "07");
  EXPECT_EQ(rt_.settings.text(S::FormName_Text), "Invoices in");
  EXPECT_EQ(rt_.settings.text(S::DocNumber_Text), "0000000041");
  EXPECT_EQ(rt_.settings.text(S::PaperSize_Text), "LETTER");
  // ScanOutputPath uses the current number as it is. RunScan does the counting, so the path has 41
  // here and not 42.
  EXPECT_EQ(ScanOutputPath(session_), root_.file("Common/[alice][host1][07][0000000041].PDF"));
  // A name that would lead elsewhere stays a name in the common folder.
  rt_.settings.set(S::DocNumber_Text, "../../x");
  // The slashes become underscores and the dots stay, so "../../x" turns into ".._.._x", a plain
  // part of the file name that leads to no other folder.
  EXPECT_EQ(ScanOutputPath(session_), root_.file("Common/[alice][host1][07][.._.._x].PDF"));
}

}  // namespace
}  // namespace zorv::test
