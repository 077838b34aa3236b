// Scanning through SANE's "test" device, configured for each case in a
// folder of its own (SANE_CONFIG_DIR). libsane reads its configuration once
// per process, so every case scans in a process of its own (a death test
// run in the threadsafe style: a fresh start of this program).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/scan/rgb_picture.h"
#include "platform/scan/scanner.h"
#include "test_support.h"

namespace zorv {
namespace {

// A test device whose test.conf holds `settings` after the geometry of a
// small page (20 x 30 mm).
void UseTestDevice(const test::TempFolder& folder, const std::string& devices, const std::string& settings) {
  test::WriteFile(folder.file("dll.conf"), devices);
  test::WriteFile(folder.file("test.conf"), "number_of_devices 2\nbr_x 20.0\nbr_y 30.0\n" + settings);
  ::setenv("SANE_CONFIG_DIR", folder.path().c_str(), 1);
}

// Scans and reports on standard error what came: pages, their size, whether
// any pixel had colour, and the failure.
[[noreturn]] void ScanAndReport(bool feeder, int dpi) {
  // A scan that stalls ends this process within two minutes: the case then
  // fails under its own name instead of holding the whole suite.
  ::alarm(120);
  int pages = 0, width = 0, height = 0;
  bool colour = false;
  const scan::ScanResult r = scan::ScanPages({dpi, feeder}, [&](scan::RgbPicture&& page) {
    ++pages;
    width = page.Width;
    height = page.Height;
    for (std::size_t i = 0; i + 2 < page.Pixels.size() && !colour; i += 3)
      colour = page.Pixels[i] != page.Pixels[i + 1] || page.Pixels[i + 1] != page.Pixels[i + 2];
  });
  std::fprintf(stderr, "pages=%d/%d size=%dx%d colour=%d failure=[%s]\n", pages, r.Pages, width, height, colour ? 1 : 0,
               r.Result.Failure.c_str());
  std::fflush(stderr);
  // libsane stays initialised for the process's life: no exit handlers (a
  // leak checker's among them) look at what it holds.
  std::_Exit(0);
}

TEST(Scanner, TestDeviceOutcomes) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    const char* name;
    const char* devices;   // dll.conf
    const char* settings;  // test.conf beyond the page
    const char* device;    // SANE_DEFAULT_DEVICE, "" for none
    bool feeder;
    const char* report;    // what the scan reports (a regular expression)
  };
  // 20 x 30 mm at 150 dpi: 118 x 177 pixels.
  const Case cases[] = {
      {"feeder until out of documents", "test\n", "test-picture \"Color pattern\"\n", "", true,
       "pages=10/10 size=118x177 colour=1 failure=\\[\\]"},
      {"flatbed, one page", "test\n", "test-picture \"Color pattern\"\n", "", false,
       "pages=1/1 size=118x177 colour=1 failure=\\[\\]"},
      {"device named", "test\n", "", "test:1", false, "pages=1/1 size=118x177 colour=0 failure=\\[\\]"},
      {"jammed", "test\n", "read-status-code \"SANE_STATUS_JAMMED\"\n", "", true,
       "pages=0/0 size=0x0 colour=0 failure=\\[Page 1 was not scanned: Document feeder jammed\\]"},
      {"cover open", "test\n", "read-status-code \"SANE_STATUS_COVER_OPEN\"\n", "", false,
       "pages=0/0 size=0x0 colour=0 failure=\\[Page 1 was not scanned: Scanner cover is open\\]"},
      {"no scanner", "", "", "", true, "pages=0/0 size=0x0 colour=0 failure=\\[No scanner was found\\]"},
      {"no such device", "test\n", "", "test:7", true,
       "pages=0/0 size=0x0 colour=0 failure=\\[The scanner test:7 cannot be opened: Invalid argument\\]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const test::TempFolder folder;
    UseTestDevice(folder, c.devices, c.settings);
    if (*c.device) ::setenv("SANE_DEFAULT_DEVICE", c.device, 1);
    else ::unsetenv("SANE_DEFAULT_DEVICE");
    EXPECT_EXIT(ScanAndReport(c.feeder, 150), testing::ExitedWithCode(0), c.report);
  }
  ::unsetenv("SANE_DEFAULT_DEVICE");
  ::unsetenv("SANE_CONFIG_DIR");
}

TEST(Scanner, StatusNames) {
  EXPECT_EQ(scan::SaneStatusName(6), "SANE_STATUS_JAMMED");
  EXPECT_EQ(scan::SaneStatusName(7), "SANE_STATUS_NO_DOCS");
  EXPECT_EQ(scan::SaneStatusName(99), "SANE status 99");
}

TEST(Scanner, JpegOfAPicture) {
  scan::RgbPicture picture;
  picture.Width = 64;
  picture.Height = 32;
  picture.Dpi = 300;
  picture.Pixels.assign(64 * 32 * 3, 0);
  for (std::size_t i = 0; i < picture.Pixels.size(); i += 3) picture.Pixels[i] = static_cast<unsigned char>(i % 256);
  const std::string best = scan::EncodeJpeg(picture, 100), small = scan::EncodeJpeg(picture, 10);
  ASSERT_GT(best.size(), 4u);
  EXPECT_EQ(best.substr(0, 2), "\xFF\xD8");
  EXPECT_LT(small.size(), best.size());
  // A picture whose pixels fall short of its size is refused, not read past.
  picture.Pixels.resize(10);
  EXPECT_EQ(scan::EncodeJpeg(picture, 75), "");
}

}  // namespace
}  // namespace zorv
