// Filling an invoice template from the data export.
#include "delivery/archive/ubl_invoice_template.h"

#include <gtest/gtest.h>

#include "core/core_fixture.h"

namespace zorv::test {
namespace {

TEST(TemplateValues, AmountsAndDatesByTheirElement) {
  struct Case {
    const char* text;
    const char* value;
    const char* filled;
  } cases[] = {
      {"<cbc:PayableAmount currencyID=\"EUR\">%total%</cbc:PayableAmount>", "EUR 1.234,56",
       "<cbc:PayableAmount currencyID=\"EUR\">1234.56</cbc:PayableAmount>"},
      {"<cbc:LineExtensionAmount currencyID=\"EUR\">%Total%</cbc:LineExtensionAmount>", "abc",
       "<cbc:LineExtensionAmount currencyID=\"EUR\">0.00</cbc:LineExtensionAmount>"},
      {"<cbc:IssueDate>%total%</cbc:IssueDate>", "3 feb 2021", "<cbc:IssueDate>2021-02-03</cbc:IssueDate>"},
      {"<cbc:Note>%total%</cbc:Note>", "3 feb 2021 & more", "<cbc:Note>3 feb 2021 &amp; more</cbc:Note>"},
      {"<a>%TOTAL%</a><b>%total%</b>", "x<y", "<a>x&lt;y</a><b>x&lt;y</b>"},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    FormatTemplateValue(text, "%total%", c.value, "DMY");
    EXPECT_EQ(text, c.filled) << c.text;
  }
}

TEST(TemplateValues, StripPrefixIgnoresCase) {
  std::string text = "INV-0042";
  StripPrefixNoCase(text, "inv-");
  EXPECT_EQ(text, "0042");
  text = "Order 7";
  StripPrefixNoCase(text, "inv-");
  EXPECT_EQ(text, "Order 7");
  text = "x" + std::string(300, 'a');
  StripPrefixNoCase(text, "X");
  EXPECT_EQ(text, std::string(255, 'a'));
}

class UblTemplate : public CoreTest {};

TEST_F(UblTemplate, HeadLinesAndTailAreFilled) {
  WriteFile(home.file("export.xml"),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Invoice>\r\n    <number>42</number>\r\n"
            "    <total>1.234,50</total>\r\n"
            "    <item>\r\n      <desc>Pen</desc>\r\n      <qty>2</qty>\r\n    </item>\r\n"
            "    <item>\r\n      <desc>Ink</desc>\r\n    </item>\r\n"
            "    <item>\r\n      <desc>Pad</desc>\r\n      <qty>5</qty>\r\n    </item>\r\n</Invoice>\r\n");
  WriteFile(home.file("template.xml"),
            "<Invoice xmlns:cbc=\"urn:cbc\" xmlns:cac=\"urn:cac\">\r\n"
            "  <cbc:ID>%number%</cbc:ID>\r\n"
            "  <cac:InvoiceLine>\r\n"
            "    <cbc:ID>%lineid%</cbc:ID>\r\n"
            "    <cbc:Name>%desc%</cbc:Name>\r\n"
            "    <cbc:Quantity>%qty%</cbc:Quantity>\r\n"
            "    <cac:Extra>\r\n      <cbc:Note>%note%</cbc:Note>\r\n    </cac:Extra>\r\n"
            "  </cac:InvoiceLine>\r\n"
            "  <cbc:PayableAmount currencyID=\"EUR\">%total%</cbc:PayableAmount>\r\n"
            "</Invoice>\r\n");
  FillUblTemplate(rt, home.file("export.xml"), home.file("template.xml"), "", "DMY", home.file("out.xml"));
  EXPECT_EQ(ReadFile(home.file("out.xml")),
            "<Invoice xmlns:cbc=\"urn:cbc\" xmlns:cac=\"urn:cac\">\r\n"
            "  <cbc:ID>42</cbc:ID>\r\n"
            "  <cac:InvoiceLine>\r\n    <cbc:ID>1</cbc:ID>\r\n    <cbc:Name>Pen</cbc:Name>\r\n"
            "    <cbc:Quantity>2</cbc:Quantity>\r\n  </cac:InvoiceLine>\r\n"
            "  <cac:InvoiceLine>\r\n    <cbc:ID>2</cbc:ID>\r\n    <cbc:Name>Ink</cbc:Name>\r\n  </cac:InvoiceLine>\r\n"
            "  <cac:InvoiceLine>\r\n    <cbc:ID>3</cbc:ID>\r\n    <cbc:Name>Pad</cbc:Name>\r\n"
            "    <cbc:Quantity>5</cbc:Quantity>\r\n  </cac:InvoiceLine>\r\n"
            "  <cbc:PayableAmount currencyID=\"EUR\">1234.50</cbc:PayableAmount>\r\n"
            "</Invoice>\r\n");
}

TEST_F(UblTemplate, AFileThatIsNoXmlRaises) {
  WriteFile(home.file("export.xml"), "<Invoice><a>1</a></Invoice>");
  WriteFile(home.file("broken.xml"), "<Invoice><a>%a%</Invoice>");
  EXPECT_THROW(FillUblTemplate(rt, home.file("export.xml"), home.file("broken.xml"), "", "DMY", home.file("o.xml")),
               std::runtime_error);
  EXPECT_THROW(FillUblTemplate(rt, home.file("missing.xml"), home.file("broken.xml"), "", "DMY", home.file("o.xml")),
               std::runtime_error);
}

}  // namespace
}  // namespace zorv::test
