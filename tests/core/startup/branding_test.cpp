// The brand chosen by the executable's name.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/startup/brand_selection.h"
#include "core/startup/branding.h"
#include "core/settings/settings_database.h"
#include "settings_fixture.h"

namespace zorv::test {
namespace {

namespace fs = std::filesystem;

TEST(Branding, ProfilesByExecutableName) {
  struct Case {
    const char* path;
    const char *display, *prefix, *portBase, *title, *caption;
    BrandKind mode;
    int subMode;
  };
  const Case cases[] = {
      {"/opt/scrivanezorv/scrivanezorv", "Scrivane ZORV", "scrivanezorv", "SCRIVANEH", "Scrivane ZORV\u00AE",
       "Scrivane ZORV\u00AE", BrandKind::None, 0},
      // A symbolic link under a brand's name; Linux names carry no ".exe".
      {"/opt/scrivanezorv/mervolt", "Mervolt", "mervolt", "MERVOLTH", "Mervolt\u00AE", "Mervolt\u00AE", BrandKind::Erp, 0},
      {"C:/Program Files/ScrivanePRO.exe", "ScrivanePRO", "scrivanepro", "SCRIVANEPROH", "ScrivanePRO\u00AE",
       "ScrivanePRO\u00AE", BrandKind::DocumentLinks, 0},
      {"/opt/x/BILVANE.EXE", "Bilvane", "bilvane", "BILVANEH", "Bilvane\u00AE", "Bilvane\u00AE", BrandKind::Invoice, 1},
      {"hestrel", "Hestrel", "hestrel", "HESTRELH", "Hestrel - Hestrel\u00AE", "Hestrel - BETA", BrandKind::Invoice, 2},
      {"/opt/x/bilvane2.exe", "Scrivane ZORV", "scrivanezorv", "SCRIVANEH", "Scrivane ZORV\u00AE",
       "Scrivane ZORV\u00AE", BrandKind::None, 0},
  };
  TempFolder home;
  for (const auto& c : cases) {
    auto rt = MakeRuntime(home);
    SelectBrandProfile(*rt, c.path);
    const BrandProfile& b = rt->brand;
    EXPECT_EQ(b.DisplayName, c.display) << c.path;
    EXPECT_EQ(b.FilePrefix, c.prefix) << c.path;
    EXPECT_EQ(b.PortBase, c.portBase) << c.path;
    EXPECT_EQ(b.ApplicationTitle, c.title) << c.path;
    EXPECT_EQ(b.WindowCaption, c.caption) << c.path;
    EXPECT_EQ(b.BrandMode, c.mode) << c.path;
    EXPECT_EQ(b.BrandSubMode, c.subMode) << c.path;
  }
}

// One build number, compiled into every program: never the unknown "?".
TEST(Branding, BuildNumberIsTheProgramsVersion) {
  for (const char* path : {"/opt/scrivanezorv/scrivanezorv", "/opt/scrivanezorv/zorvconsole", ""}) {
    const std::string text = BuildNumberText(path);
    ASSERT_GT(text.size(), 6u) << text;
    EXPECT_EQ(text.substr(0, 6), "Build ") << text;
    EXPECT_EQ(text.find_first_not_of("0123456789", 6), std::string::npos) << text;
    EXPECT_EQ(text, BuildNumberText("/usr/bin/other")) << "one number for every program";
  }
}

TEST(Branding, InvoiceBrandsShowTheirVersion) {
  TempFolder home;
  auto rt = MakeRuntime(home);
  SelectBrandProfile(*rt, "/opt/hestrel");
  EXPECT_EQ(rt->brand.VersionText, "Hestrel - " + BuildNumberText("") + " - powered by Scrivane ZORV");
  SelectBrandProfile(*rt, "/opt/bilvane");
  EXPECT_EQ(rt->brand.VersionText, "Bilvane " + BuildNumberText(""));
}

TEST(Branding, MarkerFilesSetTheModeUnlessABrandDoes) {
  TempFolder home;
  auto rt = MakeRuntime(home);
  WriteFile(home.path() + "/zorvdata/unit4.txt", "");
  SelectBrandProfile(*rt, "/opt/scrivanezorv");
  EXPECT_EQ(rt->brand.BrandMode, BrandKind::DocumentLinks);
  WriteFile(home.path() + "/zorvdata/sapb1.txt", "");
  SelectBrandProfile(*rt, "/opt/scrivanezorv");
  EXPECT_EQ(rt->brand.BrandMode, BrandKind::Erp);
  SelectBrandProfile(*rt, "/opt/bilvane");
  EXPECT_EQ(rt->brand.BrandMode, BrandKind::Invoice);
}

TEST(Branding, TextsOfTheWindow) {
  TempFolder home;
  auto rt = MakeRuntime(home);
  EXPECT_EQ(BrandedText(rt->brand, "Open the Scrivane ZORV log"), "Open the Scrivane ZORV log");
  SelectBrandProfile(*rt, "mervolt");
  EXPECT_EQ(BrandedText(rt->brand, "Open the Scrivane ZORV log"), "Open the Mervolt log");
  EXPECT_EQ(BrandedText(rt->brand, "Scrivane"), "Mervolt");
  SelectBrandProfile(*rt, "scrivanepro");
  EXPECT_EQ(BrandedText(rt->brand, "Scrivane help"), "Scrivane help");
  EXPECT_EQ(BrandedText(rt->brand, "scrivane zorv help"), "ScrivanePRO help");
}

TEST(Branding, PartnerPathsBrandTheHints) {
  EXPECT_EQ(BrandHintText("/opt/Ubro/scrivanezorv", "Open Scrivane ZORV or Scrivane"), "Open UbroDoc or UbroDoc");
  EXPECT_EQ(BrandHintText("/opt/zorv/mervolt", "Open Scrivane ZORV"), "Open Scrivane ZORV");
  TempFolder home;
  auto rt = MakeRuntime(home);
  SelectBrandProfile(*rt, "/opt/UBRO/scrivanezorv");
  EXPECT_TRUE(rt->brand.PartnerBrand);
  SelectBrandProfile(*rt, "/opt/zorv/scrivanezorv");
  EXPECT_FALSE(rt->brand.PartnerBrand);
}

TEST(Branding, TheFilePrefixNamesTheSettings) {
  TempFolder home;
  auto rt = MakeRuntime(home);
  SelectBrandProfile(*rt, "/usr/local/bin/mervolt");
  rt->settings.set(S::SMTPHost_Text, "mervolt-mail");
  SaveGlobalSettings(*rt);
  SetFormStoreFiles(*rt, "03", "JP");
  SaveFormLanguageSettings(*rt, rt->job);
  EXPECT_TRUE(fs::exists(home.path() + "/zorvdata/mervolt.ini"));
  EXPECT_TRUE(fs::exists(home.path() + "/zorvdata/mervoltform03JP.ini"));
  EXPECT_FALSE(fs::exists(home.path() + "/zorvdata/scrivanezorv.ini"));
  EXPECT_EQ(SettingsPartName(StoreXmlFile(*rt, StoreId::FormLanguage), rt->brand.FilePrefix), "form03jp");
}

TEST(Branding, DatabaseModeNamesTheCompanyInTheCaption) {
  TempFolder home;
  auto rt = MakeRuntime(home, StorageMode::Database, "unused");
  rt->settings.set(S::CompanyBase_Text, "Acme");
  SelectBrandProfile(*rt, "/opt/mervolt");
  EXPECT_EQ(rt->brand.WindowCaption, "Mervolt\u00AE - Acme");
  rt->settings.set(S::CompanyBase_Text, "Beta");
  ReapplyBrandProfile(*rt);
  EXPECT_EQ(rt->brand.WindowCaption, "Mervolt\u00AE - Beta");
  EXPECT_EQ(rt->brand.FilePrefix, "mervolt");
}

}  // namespace
}  // namespace zorv::test
