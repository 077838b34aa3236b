#include "core/settings/viewer_settings_files.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "settings_fixture.h"

namespace zorv {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::TempFolder;
using test::WriteFile;

class ViewerSettingsFilesTest : public ::testing::Test {
 protected:
  ViewerSettingsFilesTest() : rt_(test::MakeRuntime(home_)) {
    folder_ = home_.file("userdata/anna");
    fs::create_directories(folder_);
    files_ = {folder_ + "/ScrivaneZORVView.ini", folder_ + "/ScrivaneZORVForm.ini"};
  }
  TempFolder home_;
  std::unique_ptr<Runtime> rt_;
  std::string folder_;
  ViewerSettingsFiles files_;
};

TEST_F(ViewerSettingsFilesTest, EachSectionHoldsItsOwnKeysThePasswordScrambledAndOtherLinesStay) {
  WriteFile(files_.Settings, "[Placement]\r\nLeft=10\r\n[TForm1]\r\nFormVersion=3\r\n");
  Settings& s = rt_->settings;
  s.set(S::Printer1_Text, "HP4");
  s.set(S::Printer6_Text, "Upstairs");
  s.set(S::edtPassword_Text, "s3cret pass");
  s.setChecked(S::Email_Checked, true);
  s.set(S::FormNumber_Text, "07");
  s.setChecked(S::Showlogon_Checked, true);
  ASSERT_FALSE(SaveViewerSettings(*rt_, files_).failed());

  const std::string text = ReadFile(files_.Settings);
  const std::size_t form1 = text.find("[TForm1]"), form2 = text.find("[TForm2]");
  ASSERT_NE(form1, std::string::npos);
  ASSERT_NE(form2, std::string::npos);
  const std::size_t printer = text.find("Printer1_Text=HP4\r\n");
  EXPECT_TRUE(printer > form1 && printer < form2) << text;  // where jobs read it
  EXPECT_GT(text.find("Email_Checked=True"), form2) << text;
  EXPECT_EQ(text.find("Email_Checked"), text.rfind("Email_Checked")) << "in [TForm2] only";
  EXPECT_NE(text.find("Left=10"), std::string::npos);
  EXPECT_NE(text.find("FormVersion=3"), std::string::npos);
  EXPECT_EQ(text.find("s3cret"), std::string::npos) << "the password is kept scrambled";
  EXPECT_NE(text.find("edtPassword_Text="), std::string::npos);
  const std::string scan = ReadFile(files_.ScanTemplate);
  EXPECT_NE(scan.find("[07]\r\n"), std::string::npos) << scan;
  EXPECT_NE(scan.find("Showlogon_Checked=True"), std::string::npos) << scan;

  auto other = test::MakeRuntime(home_);
  RestoreViewerSettings(*other, files_);
  EXPECT_EQ(other->settings.text(S::Printer1_Text), "HP4");
  EXPECT_EQ(other->settings.text(S::Printer6_Text), "Upstairs");
  EXPECT_EQ(other->settings.text(S::edtPassword_Text), "s3cret pass");
  EXPECT_TRUE(other->settings.checked(S::Email_Checked));
  EXPECT_TRUE(other->settings.checked(S::Showlogon_Checked));
}

TEST_F(ViewerSettingsFilesTest, AJobFindsTheUsersPrintersInTheViewersSpellingOfTheFile) {
  WriteFile(files_.Settings, "[TForm1]\r\nPrinter2_Text=Office\r\n");
  rt_->job.identity.JobOwnerLower = "anna";
  SetUserPrinterStoreFile(*rt_, rt_->job.identity.JobOwnerLower);
  EXPECT_EQ(StoreFile(*rt_, StoreId::UserPrinters), files_.Settings);
  ASSERT_TRUE(RestoreIniStore(*rt_, StoreId::UserPrinters));
  EXPECT_EQ(rt_->settings.text(S::Printer2_Text), "Office");

  // No file yet: the name jobs have always used.
  EXPECT_EQ(FindFileIgnoringCase(home_.path(), "scrivanezorvview.ini"), home_.path() + "/scrivanezorvview.ini");
}

}  // namespace
}  // namespace zorv
