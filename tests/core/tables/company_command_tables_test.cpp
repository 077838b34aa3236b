// Company keys and the command table, and what a company or data-set switch
// reloads.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/tables/command_table.h"
#include "core/startup/company_switch.h"
#include "core/tables/company_table.h"
#include "core/tables/users_table.h"
#include "core/job/variable_engine.h"
#include "core_fixture.h"

namespace zorv::test {
namespace {

namespace fs = std::filesystem;

class TablesTest : public CoreTest {
 protected:
  std::string Set(const char* set, const std::string& name) { return home.file(std::string(set) + "/scrivanezorv" + name); }
};

TEST_F(TablesTest, CompanyTextForm) {
  WriteFile(Set("zorvdata", "company.txt"), "  VAT \tNL001\tx\r\nIBAN\tNL91 ABNA\r\n");
  LoadCompany(rt, rt.job);
  ASSERT_EQ(rt.company.Rows.size(), 2u);
  EXPECT_EQ(rt.company.Rows[0].Key, "VAT");
  EXPECT_EQ(rt.company.Rows[0].Value, "NL001");
  // The text form offers its keys as placeholders too.
  EXPECT_EQ(ApplyVariables(rt, rt.job, "%vat% %iban%", ""), "NL001 NL91 ABNA");
  rt.company.Rows.clear();
  SaveCompanyTable(rt);
  EXPECT_EQ(ReadFile(Set("zorvdata", "company.txt")), "");
}

TEST_F(TablesTest, CompanyXmlFormAndSeedFile) {
  rt.Storage = StorageMode::Xml;
  // The declaration names the character table's encoding.
  rt.settings.set(S::CharacterTable_Text, "UTF-8 (utf-8)");
  rt.company.Rows = {{"VAT", "NL<001>"}, {"Bank", "ING"}};
  SaveCompanyTable(rt);
  const std::string xml = ReadFile(Set("zorvdata", "company.xml"));
  EXPECT_EQ(xml.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n  <Configuration>\r\n    <item>\r\n      <id>1</id>", 0),
            0u);
  EXPECT_NE(xml.find("<Value>NL&lt;001&gt;</Value>"), std::string::npos);
  EXPECT_TRUE(xml.ends_with("  </Configuration>"));
  LoadCompany(rt, rt.job);
  ASSERT_EQ(rt.company.CompanyKeyList, (std::vector<std::string>{"VAT", "Bank"}));
  EXPECT_EQ(rt.company.CompanyValueList[0], "NL<001>");

  // Items with an empty key are skipped; with none left the seed file fills the table.
  WriteFile(Set("zorvdata", "company.xml"),
            "<?xml version=\"1.0\"?><Configuration><item><id>1</id><Key> </Key><Value>v</Value></item></Configuration>");
  WriteFile(home.file("zorvdata/fields.txt"), "Phone\t555\textra\r\n\r\nFax\t556\r\n");
  rt.company.LoadKey.clear();
  LoadCompany(rt, rt.job);
  ASSERT_EQ(rt.company.Rows.size(), 2u);
  EXPECT_EQ(rt.company.Rows[0].Value, "555");
  EXPECT_EQ(rt.company.CompanyValueList[0], "555\textra");
}

TEST_F(TablesTest, CompanyFromTheFirstListEntry) {
  rt.settings.setLines(S::CompanyBase_Items, {"Acme", "Other"});
  LoadCompany(rt, rt.job);
  EXPECT_EQ(rt.settings.text(S::CompanyBase_Text), "Acme");
}

TEST_F(TablesTest, CommandTextFormCompilesTheFirst999Rows) {
  std::string file = "Invoice\t255\t0\t0\tFACTUUR\t1\t2\t3\t4\t5\t0\t0\t255\r\n";
  for (int i = 2; i <= 1200; ++i) file += "w" + std::to_string(i) + "\t0\t0\t0\tx\tL\t\t\t\t12\t0\t0\t0\r\n";
  WriteFile(Set("zorvdata", "translate.txt"), file);
  const Outcome loaded = LoadCommands(rt, rt.job);
  EXPECT_EQ(rt.commands.Rows.size(), 1200u);
  EXPECT_EQ(rt.commands.CompiledCount, 999);
  EXPECT_NE(loaded.Failure.find("beyond the 999 translation rules"), std::string::npos) << loaded.Failure;
  const TranslationRule& first = rt.commands.TranslationRules[0];
  EXPECT_EQ(first.Colour, 255);
  EXPECT_EQ(first.TargetColour, 255 * 65536);
  EXPECT_EQ(first.Form, "05");
  EXPECT_EQ(first.Word, "Invoice");
  EXPECT_EQ(first.Replacement, "FACTUUR");
  EXPECT_EQ(first.Left + first.Top + first.Right + first.Bottom, 10);
  EXPECT_EQ(rt.commands.Rows[1].Left, 0);  // "L" is no number
  EXPECT_EQ(rt.commands.TranslationRules[1].Form, "12");
}

TEST_F(TablesTest, CommandLinesWithErrorsAreSkipped) {
  WriteFile(Set("zorvdata", "translate.txt"),
            "ok\t0\t0\t0\tyes\t0\t0\t0\t0\t\t0\t0\t0\r\nbad\tred\t0\t0\tno\r\n\t0\t0\t0\tnoword\r\n");
  const Outcome loaded = LoadCommands(rt, rt.job);
  ASSERT_EQ(rt.commands.Rows.size(), 1u);
  EXPECT_EQ(rt.commands.TranslationRules[0].Form, "");
  EXPECT_TRUE(loaded.failed());
}

TEST_F(TablesTest, CommandTableRoundTripsInBothForms) {
  CommandRow row;
  row.Form = "7";
  row.Field = "Total\tdue";
  row.Red = 1;
  row.Green = 2;
  row.Blue = 3;
  row.Left = 10;
  row.Bottom = 9999;
  row.TranslatesTo = "Totaal <netto>";
  row.BlueTo = 200;
  for (StorageMode mode : {StorageMode::Ini, StorageMode::Xml}) {
    rt.Storage = mode;
    rt.commands.Rows = {row};
    SaveCommandTable(rt);
    rt.commands.LoadKey.clear();
    LoadCommands(rt, rt.job);
    ASSERT_EQ(rt.commands.Rows.size(), 1u);
    const CommandRow& r = rt.commands.Rows[0];
    EXPECT_EQ(r.Field, mode == StorageMode::Ini ? "Total due" : "Total\tdue");
    EXPECT_EQ(r.TranslatesTo, "Totaal <netto>");
    EXPECT_EQ(r.Red + r.Green + r.Blue, 6);
    EXPECT_EQ(r.Bottom, 9999);
    EXPECT_EQ(r.BlueTo, 200);
    EXPECT_EQ(rt.commands.TranslationRules[0].Form, "07");
  }
}

TEST_F(TablesTest, CompanySwitchReloadsEveryTable) {
  rt.job.identity.UserName = "anna";
  WriteFile(Set("zorvdata", "company.txt"), "K\tone\r\n");
  WriteFile(Set("zorvdata", "translate.txt"), "a\t0\t0\t0\tb\r\n");
  WriteFile(home.file("zorvdata/scrivanezorvusers.txt"), "ANNA\tAnna\r\n");
  rt.settings.set(S::CompanyBase_Text, "Acme");
  LoadCompany(rt, rt.job);
  LoadCommands(rt, rt.job);
  LoadUsers(rt, rt.job, "");
  rt.LastReadForm = "03";
  rt.LastReadLanguage = "EN";

  WriteFile(Set("zorvdata", "company.txt"), "K\ttwo\r\n");
  WriteFile(Set("zorvdata", "translate.txt"), "a\t0\t0\t0\tb\r\nc\t0\t0\t0\td\r\n");
  WriteFile(home.file("zorvdata/scrivanezorvusers.txt"), "ANNA\tAnna B\r\n");
  // Loading again for the same company reuses the tables.
  LoadCompany(rt, rt.job);
  LoadCommands(rt, rt.job);
  LoadUsers(rt, rt.job, "");
  EXPECT_EQ(rt.company.Rows[0].Value, "one");

  rt.settings.set(S::CompanyBase_Text, "Other");
  LoadSelectedCompany(rt);
  EXPECT_EQ(rt.company.Rows[0].Value, "two");
  EXPECT_EQ(rt.commands.Rows.size(), 2u);
  EXPECT_EQ(GetUserField(rt.users, rt.job.identity.JobOwnerLower, "anna", "fullname"), "Anna B");
  EXPECT_EQ(rt.CurrentFormIndex, 0);
  EXPECT_TRUE(rt.LastReadForm.empty());  // the next ReadForm reads the new company's template
  EXPECT_FALSE(rt.SwitchInProgress);
}

TEST_F(TablesTest, DataSetSwitchReadsTheOtherFolder) {
  WriteFile(Set("zorvdata", "translate.txt"), "out\t0\t0\t0\tx\r\n");
  WriteFile(Set("zorvdata1", "translate.txt"), "in\t0\t0\t0\tx\r\nin2\t0\t0\t0\tx\r\n");
  WriteFile(Set("zorvdata1", "company.txt"), "Dir\tincoming\r\n");
  LoadCommands(rt, rt.job);
  LoadCompany(rt, rt.job);
  EXPECT_EQ(rt.commands.Rows[0].Field, "out");

  SwitchDataSet(rt, "IN");
  EXPECT_EQ(rt.DataSetFolder, "zorvdata1");
  ASSERT_EQ(rt.commands.Rows.size(), 2u);
  EXPECT_EQ(rt.commands.Rows[0].Field, "in");
  EXPECT_EQ(ApplyVariables(rt, rt.job, "%dir%", ""), "incoming");

  // Choosing the active data set reloads nothing.
  WriteFile(Set("zorvdata1", "translate.txt"), "changed\t0\t0\t0\tx\r\n");
  SwitchDataSet(rt, "IN");
  EXPECT_EQ(rt.commands.Rows[0].Field, "in");
  SwitchDataSet(rt, "OUT");
  EXPECT_EQ(rt.commands.Rows[0].Field, "out");
  // Nothing happens while another switch runs.
  rt.SwitchInProgress = true;
  SwitchDataSet(rt, "IN");
  EXPECT_EQ(rt.DataSetFolder, "zorvdata");
}

TEST_F(TablesTest, RoutedCompanyIsSelectedWhenListed) {
  rt.settings.setValue(S::LogLevel_Value, 0);
  rt.settings.setLines(S::CompanyBase_Items, {"Acme", "Globex", "O'Brien & Sons"});
  rt.settings.set(S::CompanyBase_Text, "Acme");
  rt.job.identity.RoutedCompany = "GLOBEX";
  SelectJobCompany(rt);
  EXPECT_EQ(rt.settings.text(S::CompanyBase_Text), "Globex");
  rt.job.identity.RoutedCompany = "Initech";  // not listed: the company stays
  SelectJobCompany(rt);
  EXPECT_EQ(rt.settings.text(S::CompanyBase_Text), "Globex");
  rt.job.identity.RoutedCompany = "o'brien & sons";
  SelectJobCompany(rt);
  EXPECT_EQ(rt.settings.text(S::CompanyBase_Text), "O'Brien & Sons");
}

}  // namespace
}  // namespace zorv::test
