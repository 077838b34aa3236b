// The readers' caches, the form defaults and what the restore handlers derive.
#include <gtest/gtest.h>

#include "common/text/text_scrambler.h"
#include "core/settings/derived_settings.h"
#include "core/settings/locale_functions.h"
#include "settings_fixture.h"

namespace zorv::test {
namespace {

class Readers : public ::testing::Test {
 protected:
  void SetUp() override {
    rt_ = MakeRuntime(home_);
    UseJobFiles(*rt_);
    rt_->job.identity.UserName = "alice";
    rt_->settings.setValue(S::LogLevel_Value, 5);
  }
  TempFolder home_;
  std::unique_ptr<Runtime> rt_;
};

TEST_F(Readers, ReloadOnlyWhenFileOrCompanyChanges) {
  const std::string form = StoreFile(*rt_, StoreId::Form);
  WriteFile(form, "[TForm1]\nEmailTO_Text=first@example.com\n");
  ReadFormSettings(*rt_, rt_->job);
  EXPECT_EQ(rt_->settings.text(S::EmailTO_Text), "first@example.com");

  // The same form for the same company: nothing is read again.
  WriteFile(form, "[TForm1]\nEmailTO_Text=second@example.com\n");
  ReadFormSettings(*rt_, rt_->job);
  EXPECT_EQ(rt_->settings.text(S::EmailTO_Text), "first@example.com");
  EXPECT_EQ(LogCount(*rt_, "Read form " + form), 2);  // one load: status and detail line

  // Another company with the same form number reloads.
  rt_->settings.set(S::CompanyBase_Text, "Acme");
  ReadFormSettings(*rt_, rt_->job);
  EXPECT_EQ(rt_->settings.text(S::EmailTO_Text), "second@example.com");
  EXPECT_EQ(LogCount(*rt_, "Read form " + form), 4);

  // So does another form.
  SetFormStoreFiles(*rt_, "02", "EN");
  ReadFormSettings(*rt_, rt_->job);
  EXPECT_EQ(rt_->settings.text(S::EmailTO_Text), "NO TO");  // form 02 has no file: defaults

  // The per-language reader logs its cache text: file name and company, lower case.
  ReadFormLanguageSettings(*rt_, rt_->job);
  ReadFormLanguageSettings(*rt_, rt_->job);
  EXPECT_EQ(LogCount(*rt_, "Read form/language " + ToLower(StoreFile(*rt_, StoreId::FormLanguage)) + "acme"), 2);

  // A company change empties every cache.
  ReadGlobalSettings(*rt_, rt_->job);
  ClearStoreCaches(*rt_);
  ReadGlobalSettings(*rt_, rt_->job);
  EXPECT_EQ(LogCount(*rt_, "Read global settings "), 4);
}

TEST_F(Readers, NothingIsLoggedOutsideAJob) {
  rt_->job.identity.UserName.clear();
  rt_->Parameters = {"x"};
  ReadGlobalSettings(*rt_, rt_->job);
  EXPECT_EQ(LogCount(*rt_, "Read global settings"), 0);
}

TEST_F(Readers, AFormNeverKeepsThePreviousFormsValues) {
  WriteFile(StoreFile(*rt_, StoreId::Form), "[TForm1]\nPDFPath1_Text=/archive\nPrintCopies1_Value=3\n");
  WriteFile(StoreFile(*rt_, StoreId::FormLanguage), "[TForm1]\nEmailSubject_Text=Invoice\nFaxTime_Text=08:00\n");
  ReadFormSettings(*rt_, rt_->job);
  ReadFormLanguageSettings(*rt_, rt_->job);
  EXPECT_EQ(rt_->settings.text(S::PDFPath1_Text), "/archive");
  EXPECT_EQ(rt_->settings.text(S::EmailSubject_Text), "Invoice");

  SetFormStoreFiles(*rt_, "02", "FR");
  WriteFile(StoreFile(*rt_, StoreId::Form), "[TForm1]\nEmailCC_Text=cc@example.com\n");
  ReadFormSettings(*rt_, rt_->job);
  ReadFormLanguageSettings(*rt_, rt_->job);
  EXPECT_EQ(rt_->settings.text(S::PDFPath1_Text), "");
  EXPECT_EQ(rt_->settings.value(S::PrintCopies1_Value), 1);
  EXPECT_EQ(rt_->settings.text(S::EmailCC_Text), "cc@example.com");
  EXPECT_EQ(rt_->settings.text(S::EmailSubject_Text), "");
  EXPECT_EQ(rt_->settings.text(S::FaxTime_Text), "23:59");
}

TEST_F(Readers, FormDefaults) {
  for (const auto& d : SettingsTable())
    if (d.stores & (StoreForm | StoreFormLanguage)) rt_->settings.setStored(d, SampleValue(d));
  rt_->settings.set(S::PaperSize_Text, "Letter");
  rt_->settings.setChecked(S::PDFQuality2_Checked, false);
  ReadFormSettings(*rt_, rt_->job);  // caches filled
  ResetFormSettings(*rt_);
  const std::string formName = SampleValue(*FindSetting("Form.Text"));
  const std::pair<const char*, const char*> defaults[] = {
      {"PDFBtn.Down", "1"}, {"XMLBtn.Down", "0"}, {"MP3Btn.Down", "0"},
      {"PDFEncryption.Text", "128 Bit Encryption"}, {"PDFEncryption1.Text", "128 Bit Encryption"},
      {"PDFAllowPrint.Checked", "1"}, {"PDFAllowCopy1.Checked", "1"}, {"PDFAllowAdd.Checked", "0"},
      {"PrintCopies4.Value", "1"}, {"PrintReduceCopies2.Value", "1"}, {"PrintCopiesExtra3.Value", "1"},
      {"PCL5cHandling.Text",
       "Replace all command characters with spaces, replace leading and trailing variable characters with spaces "
       "(default)"},
      {"EMailOverrule.Text", "NO OVERRULE"}, {"EMailProgramOverrule.Text", "NO OVERRULE"},
      {"FaxNumberOverrule.Text", "NO OVERRULE"}, {"EmailTO.Text", "NO TO"}, {"EmailToPrint.Text", "NO TO"},
      {"EmailToPrintAll.Text", "NO TO"}, {"FaxNumberTo.Text", "NO TO"}, {"EmailCC.Text", "NO CC"},
      {"EmailBCC.Text", "NO BCC"}, {"SendMailUsing.Text", "CREATOR/OWNER"}, {"SendFaxUsing.Text", "CREATOR/OWNER"},
      {"MP3Volume.Position", "0"}, {"EmailPriority.ItemIndex", "2"}, {"VoicePriority.ItemIndex", "2"},
      {"MP3Quality.ItemIndex", "1"}, {"EmailSigning.Tag", "0"}, {"OCRLanguage.Text", "System Default"},
      {"Confidence.Text", "10"}, {"PaperSize.Text", "A4"}, {"DPI.Text", "96"}, {"AutoRotate.Text", "Yes"},
      {"BarCodeScanInterval.Value", "6"}, {"barcodestorecognizex.Caption", ""}, {"PrintAttachmentsMD11.Checked", "0"},
      {"FaxCoverPage.Text", "GENERIC"}, {"FaxSendAt.ItemIndex", "0"}, {"FaxCoverPageWhere.ItemIndex", "0"},
      {"FaxTime.Text", "23:59"}, {"FaxPriority.ItemIndex", "1"}, {"varquery.Lines", ""}, {"TaskJobName.Text", ""},
      {"VoiceLanguageBox.Text", ""}, {"Watermark1.Text", ""}, {"UseOCR.Checked", "0"},
      // Not a value of the template, and a global choice the reset leaves alone.
      {"Form.Text", formName.c_str()}, {"PDFQuality2.Checked", "0"},
  };
  for (const auto& [name, value] : defaults) EXPECT_EQ(rt_->settings.stored(DeclaredSetting(name)), value) << name;
  EXPECT_FALSE(ReadsBarcodes(rt_->settings));
  EXPECT_EQ(rt_->stores.Cache[static_cast<int>(StoreId::Form)], "");
}

TEST_F(Readers, ClearingTheLanguagePartLeavesTheFormAlone) {
  rt_->settings.set(S::EmailSubject_Text, "s");
  rt_->settings.setValue(S::FaxPriority_ItemIndex, 2);
  rt_->settings.setChecked(S::PDFAllowChange_Checked, true);
  rt_->settings.set(S::PDFPath1_Text, "/archive");
  ClearFormSettings(*rt_);
  EXPECT_EQ(rt_->settings.text(S::EmailSubject_Text), "");
  EXPECT_EQ(rt_->settings.value(S::FaxPriority_ItemIndex), 1);
  EXPECT_FALSE(rt_->settings.checked(S::PDFAllowChange_Checked));
  EXPECT_EQ(rt_->settings.text(S::PDFPath1_Text), "/archive");
  EXPECT_FALSE(rt_->SwitchInProgress);
}

TEST_F(Readers, BarcodeListsAreUnpackedAndPacked) {
  struct Case {
    const char *recognize, *directions, *takeout;
    const char *checkedRecognize, *checkedDirections, *checkedTakeout;
    bool readBarcodes;
  };
  const Case cases[] = {
      {"", "", "", "0000000000000", "1000", "0", false},
      {"01", "0000", "1", "0100000000000", "1000", "1", true},
      {"0000000000001111", "0110", "0", "0000000000001", "0110", "0", true},
  };
  for (const auto& c : cases) {
    SetFormStoreFiles(*rt_, "05", "EN");
    WriteFile(StoreFile(*rt_, StoreId::Form), std::string("[TForm1]\nbarcodestorecognizex_Caption=") + c.recognize +
                                                  "\nbarcodesscandirectionsx_Caption=" + c.directions +
                                                  "\nbarcodestakeoutpagesx_Caption=" + c.takeout + "\n");
    rt_->stores.Cache[static_cast<int>(StoreId::Form)].clear();
    ReadFormSettings(*rt_, rt_->job);
    EXPECT_EQ(rt_->settings.text(S::BarCodesToRecognize_Checked), c.checkedRecognize) << c.recognize;
    EXPECT_EQ(rt_->settings.text(S::BarCodesScanDirections_Checked), c.checkedDirections) << c.directions;
    EXPECT_EQ(rt_->settings.text(S::BarcodesTakeOutPages_Checked), c.checkedTakeout) << c.takeout;
    EXPECT_EQ(ReadsBarcodes(rt_->settings), c.readBarcodes);
  }
  rt_->settings.set(S::BarCodesScanDirections_Checked, "0000");
  rt_->settings.set(S::BarCodesToRecognize_Checked, "1");
  PackBarcodeLists(*rt_);
  EXPECT_EQ(rt_->settings.text(S::barcodesscandirectionsx_Caption), "1000");
  EXPECT_EQ(rt_->settings.text(S::BarCodesScanDirections_Checked), "1000");
  EXPECT_EQ(rt_->settings.text(S::barcodestorecognizex_Caption), "1000000000000");
}

TEST_F(Readers, GlobalRestoreDerivesItsValues) {
  WriteFile(StoreFile(*rt_, StoreId::Global),
            "[TForm1]\nCertificatePasswordEncrypt_Text=" + ScrambleText("cert-pw") +
                "\nMail2Fax_Text=@fax.example\nConnectionString_Text=Provider=SQLOLEDB.1;Data Source=SRV1;Initial "
                "Catalog=DB1;\nTriggerConnectionString_Text=Data Source=TSRV;\n");
  ReadGlobalSettings(*rt_, rt_->job);
  EXPECT_EQ(rt_->settings.text(S::CertificatePassword_Text), "cert-pw");
  EXPECT_EQ(MailToFaxDomain(rt_->settings), "@fax.example");
  EXPECT_EQ(rt_->settings.text(S::servername_Text), "SRV1");
  EXPECT_EQ(rt_->settings.text(S::databasename_Text), "DB1");
  EXPECT_EQ(rt_->settings.text(S::TriggerServerName_Text), "TSRV");
  EXPECT_EQ(rt_->settings.text(S::TriggerDatabaseName_Text), "");
}

TEST_F(Readers, FirstBrandReservesItsForms) {
  rt_->brand.BrandMode = BrandKind::Erp;
  std::string items;
  for (int n = 1; n <= 30; ++n) items += (n > 1 ? "\n" : "") + PadLeft(std::to_string(n), 2, '0') + ". Enter Form Name here.....";
  items += "\n";  // an empty 31st entry stays as it is
  rt_->settings.setLines(S::Form_Items, SplitSettingLines(items));
  auto lines = rt_->settings.lines(S::Form_Items);
  lines[4] = "";
  lines[10] = "11. Own";
  rt_->settings.setLines(S::Form_Items, lines);
  DeriveFromGlobalSettings(*rt_);
  lines = rt_->settings.lines(S::Form_Items);
  EXPECT_EQ(lines[1], "02. Enter Form Name here.....");
  EXPECT_EQ(lines[2], "03. Reserved");
  EXPECT_EQ(lines[4], "05. Reserved");
  EXPECT_EQ(lines[9], "10. Reserved");
  EXPECT_EQ(lines[10], "11. Own");
  EXPECT_EQ(lines[12], "13. Reserved");
  EXPECT_EQ(lines[25], "26. Reserved");
  EXPECT_EQ(lines[26], "27. Enter Form Name here.....");
}

TEST_F(Readers, TheConsoleListsEveryFormNumber) {
  rt_->job.identity.UserName.clear();
  rt_->settings.setLines(S::Form_Items, {"01. Invoice", "02. Order"});
  ReadFormLanguageSettings(*rt_, rt_->job);
  auto lines = rt_->settings.lines(S::Form_Items);
  ASSERT_EQ(lines.size(), 99u);
  EXPECT_EQ(lines[1], "02. Order");
  EXPECT_EQ(lines[98], "99. Enter Form Name here.....");
  // Both stores that hold the list were saved.
  EXPECT_NE(ReadFile(StoreFile(*rt_, StoreId::FormNames)).find("99. Enter Form Name here....."), std::string::npos);
}

TEST_F(Readers, DatabaseModeFillsBlankLocaleSettings) {
  rt_->Storage = StorageMode::Database;
  rt_->SettingsConnectionString = "Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=1;Uid=u;Pwd=p;";
  setenv("LC_ALL", "C", 1);
  ReadGlobalSettings(*rt_, rt_->job);
  // The plain C locale writes dates month first and names no language or currency.
  EXPECT_EQ(rt_->settings.text(S::DefaultDateSequence_Text), "MDY");
  EXPECT_EQ(rt_->settings.text(S::DefaultLanguage_Text), "EN");
  EXPECT_EQ(rt_->settings.text(S::DefaultCurrency_Text), "AUD");
}

TEST(LocaleFunctions, DateOrderFromFormats) {
  const std::pair<const char*, const char*> cases[] = {
      {"%d.%m.%Y", "DMY"}, {"%m/%d/%y", "MDY"}, {"%Y-%m-%d", "YMD"}, {"%F", "YMD"},
      {"%D", "MDY"},       {"%e %b %Y", "DMY"}, {"%Od/%Om/%Ey", "DMY"}, {"%H:%M", ""},
  };
  for (const auto& [format, order] : cases) EXPECT_EQ(DateSequenceFromFormat(format), order) << format;
}

TEST(LocaleFunctions, WindowsLanguageAbbreviations) {
  const std::pair<const char*, const char*> cases[] = {
      {"de", "DE"}, {"nl", "NL"}, {"ja", "JP"}, {"zh", "CH"}, {"id", "IN"}, {"nb", "NO"}, {"", ""}};
  for (const auto& [iso, abbrev] : cases) EXPECT_EQ(WindowsLanguageAbbrev(iso), abbrev) << iso;
}

TEST(LocaleFunctions, FallbacksWithoutALocale) {
  setenv("LC_ALL", "C", 1);
  EXPECT_EQ(LocaleCurrencySymbol(), "AUD");
  EXPECT_EQ(LocaleLanguageAbbrev(), "EN");
  EXPECT_EQ(LocaleCountryCode(), "NL");
  EXPECT_EQ(LocaleLanguageCode(), "NL");
}

}  // namespace
}  // namespace zorv::test
