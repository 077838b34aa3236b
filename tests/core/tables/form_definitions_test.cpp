// Form definitions: the colour table's name modifiers, its text and XML
// files, completion to 199 variables, the saving order, and tables that
// cannot be read.
#include <gtest/gtest.h>

#include "core/core_fixture.h"
#include "core/tables/colour_table.h"
#include "core/tables/form_definitions.h"

namespace zorv::test {
namespace {

struct ModifierCase {
  const char* row;
  const char* name;
  int type;  // the type's number, as the separators of accumulated values use it
  int first;
  int last;
  const char* barcode;
};

class ModifierTest : public ::testing::TestWithParam<ModifierCase> {};

TEST_P(ModifierTest, NameCompilesToTypeRangeAndBarcode) {
  const ModifierCase& c = GetParam();
  const VariableName v = CompileVariableName(c.row);
  EXPECT_EQ(v.Name, c.name);
  EXPECT_EQ(static_cast<int>(v.Type), c.type);
  EXPECT_EQ(v.FirstChar, c.first);
  EXPECT_EQ(v.LastChar, c.last);
  EXPECT_EQ(v.BarcodePrefix, c.barcode);
}

INSTANTIATE_TEST_SUITE_P(
    Modifiers, ModifierTest,
    ::testing::Values(
        ModifierCase{"Amount$c$p001010", "Amount", 3, 1, 10, ""},
        ModifierCase{"Code:bar:QRCODE:x$n", "Code", 0, 1, 255, "bar:QRCODE:x$n"},
        ModifierCase{"Label:barlabel:CODE128:y", "Label", 0, 1, 255, "barlabel:CODE128:y"},
        ModifierCase{"Main:BARMAIN:EAN13:z", "Main", 0, 1, 255, "barmain:EAN13:z"},
        ModifierCase{"Total$N$G", "Total", 5, 1, 255, ""},   // $g is checked first
        ModifierCase{"Qty$a$n", "Qty", 2, 1, 255, ""},       // $n before $a
        ModifierCase{"Ref$c$a", "Ref", 1, 1, 255, ""},       // $a before $c
        ModifierCase{"Due$n$d", "Due", 4, 1, 255, ""},       // $d overrides
        ModifierCase{"Rate$c$f", "Rate", 6, 1, 255, ""},
        ModifierCase{"Notes$l$s", "Notes", 11, 1, 255, ""},  // the later of the overriding ones wins
        ModifierCase{"Lines$s$b$l", "Lines", 12, 1, 255, ""},
        ModifierCase{"%Vendor% $a", "Vendor", 1, 1, 255, ""},
        ModifierCase{"Slice$p010005", "Slice", 0, 1, 255, ""},  // last before first: whole value
        ModifierCase{"Cut$pabc020", "Cut", 0, 1, 20, ""},       // not a number: 1
        ModifierCase{"Tail$p005xyz", "Tail", 0, 5, 255, ""},
        ModifierCase{"Wide$p100300", "Wide", 0, 100, 255, ""},   // held at a byte
        ModifierCase{"Variable 007", "Variable 007", 0, 1, 255, ""}));

class FormDefinitionTest : public CoreTest {
 protected:
  std::string Colours(const std::string& form, bool xml = false) { return ColoursFile(rt, form, xml); }
  static std::string Lines(int count) {
    std::string text;
    for (int i = 1; i <= count; ++i)
      text += "Field" + std::to_string(i) + "\t" + std::to_string(i) + "\t0\t" + std::to_string(200 + i) +
              "\tFALSE\tFALSE\t0\t0\t0\t0\t\t\r\n";
    return text;
  }
  static int LineCount(const std::string& text) {
    int n = 0;
    for (char c : text) n += c == '\n';
    return n;
  }
  void Console() {
    rt.job.identity.UserName.clear();
    rt.settings.set(S::SMTPHost_Text, "edited", SettingOrigin::User);  // unsaved changes: Apply is enabled
  }
};

TEST_F(FormDefinitionTest, TwelveLinesBecomeTheFirstSlotsOfTheDefaults) {
  rt.job.identity.UserName = "anna";
  WriteFile(Colours("04"), Lines(12));
  LoadFormDefinition(rt, rt.job, "4");
  const auto& slots = rt.job.VariableDefinitions;
  ASSERT_EQ(slots.size(), 201u);
  EXPECT_EQ(slots[12].Name, "Field12");
  EXPECT_EQ(slots[12].Colour, 12 + 65536 * 212);
  EXPECT_EQ(slots[13].Name, "Variable 013");
  EXPECT_EQ(slots[13].Colour, 13 + 256 * 13 + 65536 * 13);
  EXPECT_EQ(slots[199].Name, "Variable 199");
  EXPECT_EQ(rt.colours.Rows.size(), 199u);
  // A job never rewrites a table.
  EXPECT_EQ(LineCount(ReadFile(Colours("04"))), 12);

  Console();
  LoadFormDefinition(rt, rt.job, "04");
  EXPECT_EQ(LineCount(ReadFile(Colours("04"))), 199);
}

TEST_F(FormDefinitionTest, MissingFileGivesTheDefaultsAndTheCommandColour) {
  rt.job.identity.UserName = "anna";
  rt.settings.setValue(S::commandred_Value, 254);
  rt.settings.setValue(S::CommandGreen_Value, 1);
  rt.settings.setValue(S::CommandBlue_Value, 1);
  LoadFormDefinition(rt, rt.job, "02");
  EXPECT_EQ(rt.job.VariableDefinitions[0].Colour, 254 + 256 + 65536);
  EXPECT_EQ(rt.job.VariableDefinitions[1].Name, "Variable 001");
  EXPECT_EQ(rt.job.VariableDefinitions[1].Colour, 1 + 256 + 65536);
  EXPECT_NE(rt.colours.VariablesHelpText.find("Form specific variables :\r\n\r\n%Variable 001%"), std::string::npos);
  EXPECT_EQ(LogText().find("98\t"), std::string::npos);
}

TEST_F(FormDefinitionTest, FieldsOfALineAndTheirLimits) {
  rt.job.identity.UserName = "anna";
  WriteFile(Colours("01"), "  Amount$c$p001010 \t1\t2\t3\tTRUE\tTRUE\t10\t20\tx\t40\t" + std::string(90, 'd') +
                               "\t\r\nShort\t5\r\n");
  LoadFormDefinition(rt, rt.job, "01");
  const VariableDefinition& a = rt.job.VariableDefinitions[1];
  EXPECT_EQ(a.Name, "Amount");
  EXPECT_EQ(a.Type, VariableType::Currency);
  EXPECT_EQ(a.LastChar, 10);
  EXPECT_EQ(a.Colour, 1 + 2 * 256 + 3 * 65536);
  EXPECT_TRUE(a.Xml && a.XmlHeader);
  EXPECT_EQ(a.Left + a.Top + a.Right + a.Bottom, 70);  // a region part that is no number is 0
  EXPECT_EQ(a.DefaultValue.size(), 80u);
  // A line with too few fields leaves the rest empty or 0.
  EXPECT_EQ(rt.job.VariableDefinitions[2].Name, "Short");
  EXPECT_EQ(rt.job.VariableDefinitions[2].Colour, 5);
  EXPECT_FALSE(rt.job.VariableDefinitions[2].Xml);
}

TEST_F(FormDefinitionTest, SavingPutsXmlRowsFirstAndWritesHeaderFlagsOnlyWithXml) {
  Console();
  std::string text = Lines(25);
  WriteFile(Colours("03"), text);
  LoadFormDefinition(rt, rt.job, "03");
  rt.colours.Rows[19].Xml = true;        // line 20
  rt.colours.Rows[4].XmlHeader = true;   // a header flag without XML
  SaveColorTable(rt, rt.job, "3");
  const std::string saved = ReadFile(Colours("03"));
  EXPECT_EQ(saved.rfind("Field20\t20\t0\t220\tTRUE\tFALSE\t", 0), 0u);
  EXPECT_NE(saved.find("\r\nField5\t5\t0\t205\tFALSE\tFALSE\t"), std::string::npos);
  // The slots follow the saved order at once, as the next load numbers them.
  EXPECT_EQ(rt.job.VariableDefinitions[1].Name, "Field20");
  EXPECT_EQ(rt.job.VariableDefinitions[2].Name, "Field5");  // the header flag sorts, though not written
  EXPECT_EQ(rt.job.VariableDefinitions[3].Name, "Field1");
  LoadFormDefinition(rt, rt.job, "03");
  EXPECT_EQ(rt.job.VariableDefinitions[1].Name, "Field20");
  EXPECT_TRUE(rt.job.VariableDefinitions[1].Xml);
}

// 199 rows with every kind of field survive a save and a load, as text and
// as XML.
TEST_F(FormDefinitionTest, FullTableRoundTripsInTextAndXml) {
  std::vector<ColorRow> rows;
  for (int n = 1; n <= 199; ++n) {
    ColorRow r;
    r.Name = n % 3 == 0 ? "Total$c" + std::to_string(n) : "Name " + std::to_string(n) + " M\xC3\xBCller";
    r.Red = n;
    r.Green = 255 - n;
    r.Blue = n % 7;
    r.Left = n * 10;
    r.Top = n * 11;
    r.Right = 9999 - n;
    r.Bottom = n % 5 == 0 ? 0 : 9000;
    r.Xml = n % 4 == 0;
    r.XmlHeader = n % 8 == 0;
    r.DefaultValue = n % 2 ? "INV-???? <" + std::to_string(n) + "> & \xE2\x82\xAC" : "";
    r.RecID = 100 - (n - 1);
    rows.push_back(r);
  }
  std::vector<ColorRow> expected = rows;
  SortColorRowsForSaving(expected);

  for (StorageMode mode : {StorageMode::Ini, StorageMode::Xml}) {
    SCOPED_TRACE(mode == StorageMode::Ini ? "text" : "xml");
    Console();
    rt.Storage = mode;
    rt.colours.Rows = rows;
    SaveColorTable(rt, rt.job, "07");
    rt.colours.Rows.clear();
    LoadFormDefinition(rt, rt.job, "07");
    ASSERT_EQ(rt.colours.Rows.size(), 199u);
    for (std::size_t i = 0; i < expected.size(); ++i) {
      const ColorRow& a = rt.colours.Rows[i];
      const ColorRow& e = expected[i];
      ASSERT_EQ(a.Name, e.Name) << i;
      EXPECT_EQ(ColourTableLine(a), ColourTableLine(e)) << i;
      const VariableDefinition& slot = rt.job.VariableDefinitions[i + 1];
      EXPECT_EQ(slot.DefaultValue, e.DefaultValue);
      EXPECT_EQ(slot.Colour, e.Red + 256L * e.Green + 65536L * e.Blue);
    }
  }
  // The XML form replaced the text form, which moved to Backup.
  EXPECT_TRUE(std::filesystem::exists(home.file("zorvdata/Backup/scrivanezorvcolours07.txt")));
  EXPECT_FALSE(std::filesystem::exists(Colours("07")));
  const std::string xml = ReadFile(Colours("07", true));
  EXPECT_NE(xml.find("      <XML>True</XML>\r\n      <XMLHeader>True</XMLHeader>\r\n      <DefaultValue/>"),
            std::string::npos);
  EXPECT_NE(xml.find("&lt;1&gt; &amp; &#8364;"), std::string::npos);
}

TEST_F(FormDefinitionTest, XmlItemsAreReadByElementName) {
  rt.job.identity.UserName = "anna";
  rt.Storage = StorageMode::Xml;
  WriteFile(Colours("05", true),
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n  <Configuration>\r\n    <item>\r\n      <id>1</id>\r\n"
            "      <RecID>5</RecID>\r\n      <Blue>3</Blue>\r\n      <Name>Due$d</Name>\r\n"
            "      <XML>True</XML>\r\n      <DefaultValue>  x&#252;  </DefaultValue>\r\n    </item>\r\n  </Configuration>");
  LoadFormDefinition(rt, rt.job, "05");
  const VariableDefinition& d = rt.job.VariableDefinitions[1];
  EXPECT_EQ(d.Name, "Due");
  EXPECT_EQ(d.Type, VariableType::Date);
  EXPECT_EQ(d.Colour, 3 * 65536);
  EXPECT_TRUE(d.Xml);
  EXPECT_EQ(d.DefaultValue, "  x\xC3\xBC  ");
  // Completed rows of an XML table count their RecID from 200.
  EXPECT_EQ(rt.colours.Rows[1].RecID, 198);
  EXPECT_EQ(rt.job.VariableDefinitions[2].Name, "Variable 002");
}

// A damaged table never ends a job: a warning row, the defaults (or what
// could be read), and the file is never overwritten by them.
TEST_F(FormDefinitionTest, UnreadableTablesWarnAndAreNotOverwritten) {
  struct Case {
    StorageMode mode;
    bool xml;
    std::string content;
    int readable;  // rows read from the file
  };
  const std::vector<Case> cases = {
      {StorageMode::Ini, false, "Good\t1\t2\t3\r\nBad\tred\t0\t0\r\n", 2},
      {StorageMode::Xml, true, "<?xml version=\"1.0\"?><Configuration><item><id>1</id><Name>A", 0},
      {StorageMode::Xml, true,
       "<?xml version=\"1.0\"?><Configuration><item><id>1</id><Name>A</Name><Red>300</Red></item></Configuration>", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    std::filesystem::remove(home.file("zorvlog/log.txt"));
    rt.Storage = c.mode;
    const std::string path = Colours("09", c.xml);
    WriteFile(path, c.content);
    Console();
    EXPECT_NO_THROW(LoadFormDefinition(rt, rt.job, "09"));
    EXPECT_NE(LogText().find("98\t"), std::string::npos);
    EXPECT_NE(LogText().find("Colour table " + path + " could not be read"), std::string::npos);
    EXPECT_EQ(rt.colours.Rows.size(), 199u);
    EXPECT_EQ(rt.job.VariableDefinitions[199].Name, "Variable 199");
    if (c.readable > 0) {
      EXPECT_EQ(rt.job.VariableDefinitions[1].Name, c.readable == 2 ? "Good" : "A");
    }
    SaveColorTable(rt, rt.job, "09");
    EXPECT_EQ(ReadFile(path), c.content);
  }
}

TEST_F(FormDefinitionTest, SelectLoadsAFormNumberOnce) {
  rt.job.identity.UserName = "anna";
  WriteFile(Colours("06"), "First\t1\t1\t1\r\n");
  SelectFormDefinition(rt, rt.job, "06");
  EXPECT_EQ(rt.job.VariableDefinitions[1].Name, "First");
  WriteFile(Colours("06"), "Second\t1\t1\t1\r\n");
  SelectFormDefinition(rt, rt.job, "06");
  EXPECT_EQ(rt.job.VariableDefinitions[1].Name, "First");
  // The comparison is on the text: "6" is another text than "06".
  SelectFormDefinition(rt, rt.job, "6");
  EXPECT_EQ(rt.job.VariableDefinitions[1].Name, "Second");
}

}  // namespace
}  // namespace zorv::test
