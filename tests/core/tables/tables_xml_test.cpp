// The table-as-XML text: its exact layout, escaping, and what reads back.
#include <gtest/gtest.h>

#include "core/tables/configuration_xml.h"
#include "core/core_fixture.h"
#include "core/tables/colour_table.h"
#include "core/tables/form_definitions.h"
#include "peers/postgres_server.h"

namespace zorv::test {
namespace {

TEST(TablesXml, EmptyTableLayout) {
  EXPECT_EQ(ConfigurationXmlText({}, "iso-8859-1"),
            "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n  <Configuration>\r\n  </Configuration>");
}

TEST(TablesXml, ValuesAreEscapedTrimmedAndReadBack) {
  const std::vector<ConfigurationItem> rows = {
      {{"Name", "  padded"}, {"Value", "a<b & \"c\""}, {"Empty", ""}, {"Euro", "\xE2\x82\xAC \xC3\xBC"}},
      {{"Memo", "line 1\r\nline 2"}}};
  const std::string text = ConfigurationXmlText(rows, "utf-8");
  EXPECT_EQ(text,
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n  <Configuration>\r\n"
            "    <item>\r\n      <id>1</id>\r\n      <Name>padded</Name>\r\n"
            "      <Value>a&lt;b &amp; &quot;c&quot;</Value>\r\n      <Empty/>\r\n"
            "      <Euro>&#8364; &#252;</Euro>\r\n    </item>\r\n"
            "    <item>\r\n      <id>2</id>\r\n      <Memo>line 1&#13;&#10;line 2</Memo>\r\n    </item>\r\n"
            "  </Configuration>");
  const std::vector<ConfigurationItem> back = ParseConfigurationXml(text);
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0][0].second, "padded");
  EXPECT_EQ(back[0][1].second, "a<b & \"c\"");
  EXPECT_EQ(back[0][2].second, "");
  EXPECT_EQ(back[0][3].second, "\xE2\x82\xAC \xC3\xBC");
  // A memo keeps its line breaks.
  EXPECT_EQ(back[1][0].second, "line 1\r\nline 2");
}

TEST(TablesXml, TheFirstChildIsTheRowNumberWhateverItsName) {
  const auto items = ParseConfigurationXml(
      "<?xml version=\"1.0\"?><Configuration><item><Key>ignored</Key><Value>v</Value></item></Configuration>");
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0], (ConfigurationItem{{"Value", "v"}}));
  EXPECT_THROW(ParseConfigurationXml("<Configuration><item>"), std::runtime_error);
}

class TablesXmlFileTest : public CoreTest {};

TEST_F(TablesXmlFileTest, SavingRetiresTheTextFormAndLoadingReadsTheFile) {
  rt.Storage = StorageMode::Xml;
  const std::string xml = home.file("zorvdata/table.xml");
  WriteFile(home.file("zorvdata/table.txt"), "old\r\n");
  SaveTableXml(rt, xml, {{{"A", "1"}}});
  EXPECT_EQ(ReadFile(home.file("zorvdata/Backup/table.txt")), "old\r\n");
  EXPECT_FALSE(std::filesystem::exists(home.file("zorvdata/table.txt")));
  const auto items = LoadTableXml(rt, xml);
  ASSERT_TRUE(items.has_value());
  EXPECT_EQ(*items, (std::vector<ConfigurationItem>{{{"A", "1"}}}));
  EXPECT_FALSE(LoadTableXml(rt, home.file("zorvdata/none.xml")).has_value());
}

// In database mode a colour table is a row of the settings table; the files
// it replaces move into Backup.
TEST_F(TablesXmlFileTest, ColourTableAsASettingsRow) {
  UsePrivateOdbcConfig();
  rt.Storage = StorageMode::Database;
  rt.SettingsConnectionString = "Provider=SQLite;Data Source=" + home.file("settings.db");
  const std::string xml = ColoursFile(rt, "07", true);
  WriteFile(xml, "old xml");
  WriteFile(ColoursFile(rt, "07", false), "old text");
  rt.settings.set(S::SMTPHost_Text, "edited", SettingOrigin::User);  // the console with unsaved changes
  rt.colours.Rows = {DefaultColorRow(1, 100)};
  rt.colours.Rows[0].Name = "Kept in the row";
  SaveColorTable(rt, rt.job, "07");
  EXPECT_EQ(ReadFile(home.file("zorvdata/Backup/scrivanezorvcolours07.xml")), "old xml");
  EXPECT_EQ(ReadFile(home.file("zorvdata/Backup/scrivanezorvcolours07.txt")), "old text");
  EXPECT_FALSE(std::filesystem::exists(xml));
  LoadFormDefinition(rt, rt.job, "07");
  EXPECT_EQ(rt.job.VariableDefinitions[1].Name, "Kept in the row");
}

}  // namespace
}  // namespace zorv::test
