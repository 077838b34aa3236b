// Scanning as a user does it: the scan button with SANE's "test" device
// (configured in a folder of the test's own), and template scans of
// pictures dropped on the PDF Scanner page.
#include <filesystem>

#include <gtest/gtest.h>

#include "common/process/system_info.h"
#include "common/text/text_helpers.h"
#include "platform/pdf/page_geometry.h"
#include "platform/scan/rgb_picture.h"
#include "viewer/gui/viewer_script_run.h"

namespace zorv::test {
namespace {

namespace fs = std::filesystem;

class ViewerScanTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(RunProcess(home_.Request({"quit"})).ExitCode, 0); }
  std::string User() const { return home_.UserFolder(); }
  std::string Tray() const { return User() + "/Output Tray/Output.pdf"; }
  // The test device: a small colour page, and `settings` beyond it.
  ProcessResult Run(const std::vector<std::string>& lines, const std::string& settings = "") {
    WriteFile(sane_.file("dll.conf"), "test\n");
    WriteFile(sane_.file("test.conf"), "br_x 40.0\nbr_y 50.0\ntest-picture \"Color pattern\"\n" + settings);
    ProcessRequest request = home_.Request(lines);
    request.Environment.push_back("SANE_CONFIG_DIR=" + sane_.path());
    return RunProcess(request);
  }
  static int PageCount(const std::string& pdf) {
    try {
      return static_cast<int>(pdf::PageGeometries({pdf, ""}).size());
    } catch (const std::exception&) {
      return -1;
    }
  }

  ViewerHome home_;
  TempFolder sane_, pictures_;
};

TEST_F(ViewerScanTest, TheFeederScansIntoTheOutputTray) {
  const ProcessResult r = Run({"page 2", "dump Label11.text", "click JvXPButton3", "dump ScanDigits.intValue",
                               "dump OutputTrayDigits1.intValue", "dump ListView1.rowCount", "quit"});
  EXPECT_EQ(r.ExitCode, 0) << r.Errors;
  EXPECT_EQ(r.Output, "Label11.text=Scan PDF to Output Tray\nScanDigits.intValue=1\nOutputTrayDigits1.intValue=10\n"
                      "ListView1.rowCount=1\n");
  EXPECT_EQ(PageCount(Tray()), 10);
  EXPECT_EQ(ReadFile(User() + "/Output Tray/Output.txt"),
            "Scan Scan to Output Tray\r\n" + CurrentUserName() + "\r\n" + ComputerName());
}

TEST_F(ViewerScanTest, AJammedFeederSaysSoOnceAndWritesNoFile) {
  const ProcessResult r = Run({"page 2", "click JvXPButton3", "dump ScanDigits.intValue", "quit"},
                              "read-status-code \"SANE_STATUS_JAMMED\"\n");
  EXPECT_EQ(r.ExitCode, 0) << r.Errors;
  EXPECT_EQ(r.Output, "PROMPT error: Failed to scan page\nScanDigits.intValue=0\n");
  EXPECT_FALSE(fs::exists(Tray()));
  EXPECT_FALSE(fs::exists(User() + "/Output Tray/Output.txt"));
}

TEST_F(ViewerScanTest, TemplateScansOfDroppedPicturesAreStampedFiles) {
  scan::RgbPicture picture;
  picture.Width = 2000;
  picture.Height = 1500;
  picture.Pixels.assign(2000 * 1500 * 3, 180);
  WriteFile(pictures_.file("letter.jpg"), scan::EncodeJpeg(picture, 80));
  WriteFile(pictures_.file("logo.png"), "a png stays out");
  // One that lies in the scan tray stays there.
  fs::create_directories(User() + "/Scan Tray");
  WriteFile(User() + "/Scan Tray/kept.png", "not a scan");
  const ProcessResult r =
      Run({"page 2", "select FormNumber 07", "dump Label11.text", "dump FormName.visible", "set FormName Invoices in",
           "set DocNumber 0000000041", "drop " + pictures_.file("letter.jpg") + " " + pictures_.file("logo.png"),
           "dump Label28.text", "click JvXPButton3", "dump DocNumber.text", "dump Label28.text", "quit"});
  EXPECT_EQ(r.ExitCode, 0) << r.Errors;
  EXPECT_EQ(r.Output, "Label11.text=Scan to PDF and Process\nFormName.visible=true\nLabel28.text=2\n"
                      "DocNumber.text=0000000042\nLabel28.text=1\n");
  const std::string pdf = home_.Home() + "/userdata/Common/[" + CurrentUserName() + "][" + ComputerName() +
                          "][07][0000000042].PDF";
  ASSERT_EQ(PageCount(pdf), 1);
  const pdf::PageGeometry page = pdf::PageGeometries({pdf, ""})[0];
  EXPECT_NEAR(page.Width, 595.3, 0.05);
  EXPECT_NEAR(page.Height, 446.5, 0.05);
  EXPECT_FALSE(fs::exists(Tray()));
  EXPECT_FALSE(fs::exists(User() + "/Scan Tray/logo.png"));
  EXPECT_TRUE(fs::exists(User() + "/Scan Tray/kept.png"));
  ProcessRequest analyse;
  analyse.Arguments = {BinPath("zorvtool"), "analyse", pdf};
  analyse.Environment = {"SCRIVANEZORV_HOME=" + home_.Home()};
  const ProcessResult analysed = RunProcess(analyse);
  EXPECT_NE(analysed.Output.find("RGB(2,4,6):SCAN-" + ToUpper(CurrentUserName()) + "-07"), std::string::npos)
      << analysed.Output << analysed.Errors;
  // The template's settings stay in its own section.
  const std::string templates = ReadFile(User() + "/ScrivaneZORVForm.ini");
  EXPECT_NE(templates.find("[07]"), std::string::npos);
  EXPECT_NE(templates.find("Invoices in"), std::string::npos);
}

}  // namespace
}  // namespace zorv::test
