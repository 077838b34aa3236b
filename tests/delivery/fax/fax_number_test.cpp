// Fax numbers as they are dialled, and the overrule of a form.
#include "delivery/fax/fax_number.h"

#include <gtest/gtest.h>

namespace zorv {
namespace {

struct NumberCase {
  const char* input;
  const char* expected;
  bool removeCountryCode = false;
  const char* outputPrefix = "+";
  const char* accessNumber = "00";
  const char* areaPrefix = "0";
};

TEST(NormaliseFaxNumber, DialledForms) {
  const NumberCase cases[] = {
      {"020 1234567", "+31201234567"},
      {"020 1234567", "0201234567", true},
      {"+31 (0)20 1234567", "+31201234567"},
      {"+31 (0)20 1234567", "0201234567", true},
      // The bracketed trunk zero goes before the area prefix is tested.
      {"(020) 123 45 67", "+201234567"},
      {"0044 20 7946 0000", "+442079460000"},
      {"0044 20 7946 0000", "+442079460000", true},
      {"+442079460000", "00442079460000", false, "00"},
      {"Fax: 123", "+123"},
      {"", "+"},
      {"", "00", false, "00"},
      // A blank access number or area prefix matches no number.
      {"020 1234567", "+31201234567", false, "+", ""},
      {"0044 1", "+441", false, "+", "00", ""},
      {"  0044 1", "+00441", false, "+", " ", " "},
  };
  for (const NumberCase& c : cases) {
    FaxNumberRules rules;
    rules.DefaultCountryCode = "31";
    rules.RemoveCountryCode = c.removeCountryCode;
    rules.CountryOutputPrefix = c.outputPrefix;
    rules.InternationalAccessNumber = c.accessNumber;
    rules.AreaCodePrefix = c.areaPrefix;
    EXPECT_EQ(NormaliseFaxNumber(c.input, rules), c.expected)
        << "\"" << c.input << "\" removal " << c.removeCountryCode << " output " << c.outputPrefix << " access \""
        << c.accessNumber << "\" area \"" << c.areaPrefix << "\"";
  }
}

TEST(NormaliseFaxNumber, FollowsTheConversionSwitchOfTheSettings) {
  Settings s;
  s.set(S::MSFaxDefaultCountryCode_Text, "31");
  EXPECT_EQ(NormaliseFaxNumber(s, "Fax 020 1234567"), "Fax 020 1234567") << "conversion off: untouched";
  s.setChecked(S::MSFaxUseConversion_Checked, true);
  EXPECT_EQ(NormaliseFaxNumber(s, "Fax 020 1234567"), "+31201234567");
  s.setChecked(S::MSFaxRemoveCountryCode_Checked, true);
  EXPECT_EQ(NormaliseFaxNumber(s, "+31 20 1234567"), "0201234567");
}

}  // namespace
}  // namespace zorv
