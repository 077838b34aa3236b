// The data export: records built from the values of each page, header and
// item elements, mandatory fields, element names and the text files.
#include "delivery/archive/xml_form_export.h"

#include <gtest/gtest.h>

#include "common/text/text_helpers.h"
#include "core/core_fixture.h"
#include "peers/xlrd_reader.h"

namespace zorv::test {
namespace {

constexpr const char* kHead = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<_01._Invoice>\r\n";
constexpr const char* kTail = "</_01._Invoice>\r\n";

std::string Colour(const std::string& name, int blue, bool xml, bool header) {
  return name + "\t0\t0\t" + std::to_string(blue) + "\t" + (xml ? "TRUE" : "FALSE") + "\t" +
         (header ? "TRUE" : "FALSE") + "\t0\t0\t0\t0\t\t\r\n";
}

std::string Item(const std::string& children) { return "    <item>\r\n" + children + "    </item>\r\n"; }

class XmlFormExport : public CoreTest {
 protected:
  XmlFormExport() {
    rt.settings.setValue(S::LogLevel_Value, 5);
    rt.settings.set(S::DefaultLanguage_Text, "EN");
    rt.settings.setLines(S::Form_Items, {"01. Invoice", "02. Order", "03. Letter"});
    // Sorted as the console saves it: header variables, items, the rest.
    WriteFile(home.file("zorvdata/scrivanezorvcolours01.txt"), Colour("invoice", 1, true, true) +
                                                                    Colour("desc", 2, true, false) +
                                                                    Colour("qty", 3, true, false) +
                                                                    Colour("note", 4, false, false));
    WriteFile(home.file("zorvdata/scrivanezorvcolours02.txt"),
              Colour("desc", 2, true, false) + Colour("amount$n", 3, true, false));
    WriteFile(home.file("zorvdata/scrivanezorvcolours03.txt"),
              Colour("invoice", 1, true, true) + Colour("customer", 2, true, true));
  }
  std::string Export(const std::vector<std::string>& pages, const std::string& form = "01",
                     const std::string& extra = "") {
    rt.job.lists.PageVariableValues = pages;
    std::string list;
    for (std::size_t p = 1; p <= pages.size(); ++p) list += std::to_string(p) + "\t";
    ProcessXmlForm(rt, home.file("out/export.xml"), form, "EN", list, extra, false);
    return ReadFile(home.file("out/export.xml"));
  }
};

TEST_F(XmlFormExport, ItemRowsFollowTheOrderOfTheValues) {
  struct Case {
    const char* line;
    std::string items;
  } cases[] = {
      {"2\tPen\t3\t1\t2\tInk\t3\t2\t",
       Item("      <desc>Pen</desc>\r\n      <qty>1</qty>\r\n") + Item("      <desc>Ink</desc>\r\n      <qty>2</qty>\r\n")},
      {"2\tPen\t2\tInk\t", Item("      <desc>Pen</desc>\r\n") + Item("      <desc>Ink</desc>\r\n")},
      // A opens a new row: B, a higher slot, is filled already.
      {"3\t1\t2\tPen\t", Item("      <qty>1</qty>\r\n") + Item("      <desc>Pen</desc>\r\n")},
      // Values of variables that are not exported stay out.
      {"4\tkept out\t2\tPen\t", Item("      <desc>Pen</desc>\r\n")},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Export({c.line}), std::string(kHead) + "    <invoice></invoice>\r\n" + c.items + kTail) << c.line;
}

TEST_F(XmlFormExport, HeaderValuesOpenRecordsAndAreCarried) {
  EXPECT_EQ(Export({"1\tINV-1\t2\tPen\t3\t1\t", "1\tINV-1\t2\tInk\t"}),
            std::string(kHead) + "    <invoice>INV-1</invoice>\r\n" +
                Item("      <desc>Pen</desc>\r\n      <qty>1</qty>\r\n") + Item("      <desc>Ink</desc>\r\n") + kTail);
  EXPECT_EQ(Export({"1\tINV-1\t2\tPen\t", "1\tINV-2\t2\tInk\t"}),
            std::string(kHead) + "    <invoice>INV-1</invoice>\r\n" + Item("      <desc>Pen</desc>\r\n") +
                "    <invoice>INV-2</invoice>\r\n" + Item("      <desc>Ink</desc>\r\n") + kTail);
  // An item before any header value: empty header cells, never the names.
  EXPECT_EQ(Export({"2\tPen\t"}), std::string(kHead) + "    <invoice></invoice>\r\n" +
                                      Item("      <desc>Pen</desc>\r\n") + kTail);
}

TEST_F(XmlFormExport, HeaderOnlyFormsWriteTheLastHeader) {
  const std::string head = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<_03._Letter>\r\n";
  EXPECT_EQ(Export({"1\tA\t2\tAcme\xFD" "Acme Ltd\xFD" "Acme\t", "1\tB\t"}, "03"),
            head + "    <invoice>B</invoice>\r\n    <customer>Acme</customer>\r\n    <customer>Acme Ltd</customer>\r\n" +
                "</_03._Letter>\r\n");
  EXPECT_EQ(Export({}, "03"), head + "</_03._Letter>\r\n");
}

TEST_F(XmlFormExport, ItemsLackingAMandatoryFieldAreLeftOut) {
  const std::string out = Export({"1\tPen\t2\t3.50\t1\tInk\t"}, "02");
  EXPECT_NE(out.find("<desc>Pen</desc>"), std::string::npos);
  EXPECT_EQ(out.find("Ink"), std::string::npos) << out;
  const std::string log = LogText();
  EXPECT_NE(log.find("Mandatory fields: amount"), std::string::npos);
  EXPECT_NE(log.find("Skip item because of missing field amount"), std::string::npos) << log;
}

TEST_F(XmlFormExport, ValuesAreEscapedAndTheFileIsReplacedWhole) {
  Export({"2\tOld\t"});
  const std::string out = Export({"2\ta<b & \"c\"\t"});
  EXPECT_NE(out.find("<desc>a&lt;b &amp; "), std::string::npos) << out;
  EXPECT_EQ(out.find("Old"), std::string::npos);
}

TEST_F(XmlFormExport, TextFilesBesideTheExport) {
  Export({"1\tINV-1\t2\tPen\t3\t1\t"}, "01", "extra");
  EXPECT_EQ(ReadFile(home.file("out/export.txt")), "invoice\tdesc\tqty\t\r\nINV-1\tPen\t1\t\r\n");
  EXPECT_EQ(ReadFile(home.file("out/export.xlt")), ReadFile(home.file("out/export.txt")));
  rt.settings.set(S::XMLEmailTemplateTag_Text, " no header ");
  rt.LastReadForm.clear();
  Export({"1\tINV-1\t2\tPen\t3\t1\t"}, "01", "extra");
  EXPECT_EQ(ReadFile(home.file("out/export.txt")), "INV-1\tPen\t1\t\r\n");
}

TEST_F(XmlFormExport, WorkbookBesideTheExport) {
  Export({"1\tINV-1\t2\tM\xC3\xBCller\t3\t1\t"}, "01", "extra");
  EXPECT_EQ(ReadWorkbookWithXlrd(home.file("out/export.xls")),
            "sheet Sheet 1\ninvoice\tdesc\tqty\nINV-1\tM\xC3\xBCller\t1\n");
  // A text longer than a cell holds is cut, not lost with its workbook.
  Export({"1\tINV-2\t2\t" + std::string(300, 'x') + "\t"}, "01", "extra");
  EXPECT_EQ(ReadWorkbookWithXlrd(home.file("out/export.xls")),
            "sheet Sheet 1\ninvoice\tdesc\tqty\nINV-2\t" + std::string(255, 'x') + "\t\n");
}

TEST_F(XmlFormExport, PagesWithoutValuesRaise) {
  rt.job.lists.PageVariableValues = {"2\tPen\t"};
  EXPECT_THROW(ProcessXmlForm(rt, home.file("x.xml"), "01", "EN", "5\t", "", false), std::runtime_error);
  EXPECT_THROW(ProcessXmlForm(rt, home.file("x.xml"), "01", "EN", "1\tx\t", "", false), std::runtime_error);
}

TEST(XmlTagNames, OnlyNameCharactersRemain) {
  const std::pair<const char*, const char*> cases[] = {
      {"1st Name", "_1st_Name"}, {"Total (EUR)", "Total_EUR_"}, {"a    b", "a_b"},   {"inv:Date", "inv:Date"},
      {"Größe", "Größe"},        {"a/b\\c", "a_b_c"},           {".hidden", "_.hidden"}, {"ok_name", "ok_name"},
  };
  for (const auto& [name, tag] : cases) EXPECT_EQ(SanitizeXmlTagName(name), tag) << name;
}

TEST(XmlElementLines, EmptyValuesCloseThemselves) {
  EXPECT_EQ(XmlElementLine("Name", " A&B "), "      <Name>A&amp;B</Name>\r\n");
  EXPECT_EQ(XmlElementLine("Name", "   "), "      <Name/>\r\n");
}

}  // namespace
}  // namespace zorv::test
