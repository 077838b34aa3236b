// Numbers in the form each channel wants.
#include "jobengine/analysis/recipient_checks.h"

#include <gtest/gtest.h>

#include "core/core_fixture.h"

namespace zorv::test {
namespace {

class NumberConversionTest : public CoreTest {
 protected:
  NumberConversionTest() {
    Settings& s = rt.settings;
    s.setChecked(S::ConvertPlus_Checked, true);
    s.set(S::OrlendaCountryCode_Text, "31");
    s.setChecked(S::ConvertPlusSMS_Checked, true);
    s.set(S::SMSCountryCode_Text, "31");
    s.set(S::MSFaxDefaultCountryCode_Text, "31");
  }
};

TEST_F(NumberConversionTest, GatewayNumbers) {
  EXPECT_EQ(FaxToInternational(rt, "020 1234567"), "+31201234567");
  EXPECT_EQ(FaxToInternational(rt, "0044 20 7946"), "+44207946");
  EXPECT_EQ(FaxToInternational(rt, "+31 (0)20 1234567"), "+31201234567");
  rt.settings.set(S::EmailToFaxCountryPrefix_Text, "00");
  EXPECT_EQ(FaxToInternational(rt, "020 1234567"), "0031201234567");
  rt.settings.set(S::EmailToFaxCountryPrefix_Text, "+");
  rt.settings.setChecked(S::OrlendaRemoveCountrycode_Checked, true);
  EXPECT_EQ(FaxToInternational(rt, "+31 20 1234567"), "0201234567");
  EXPECT_EQ(FaxToInternational(rt, "0044 20 7946"), "+44207946");
  rt.settings.setChecked(S::ConvertPlus_Checked, false);
  EXPECT_EQ(FaxToInternational(rt, "(020) 123-4567"), "0201234567");
}

TEST_F(NumberConversionTest, SmsNumbers) {
  EXPECT_EQ(SmsToInternational(rt, "06 12345678"), "0031612345678");
  EXPECT_EQ(SmsToInternational(rt, "612345678"), "0031612345678");
  EXPECT_EQ(SmsToInternational(rt, "+44 7700 900123"), "00447700900123");
  EXPECT_EQ(SmsToInternational(rt, "0044 7700 900123"), "00447700900123");
}

TEST_F(NumberConversionTest, NationalNumbersTakeTheChosenFaxRoute) {
  EXPECT_EQ(NationalFaxOverrule(rt, "020 1234567"), 0);  // no overrule chosen
  rt.settings.set(S::FaxOverruleForNationalCalls_Text, "Use Microsoft\u00AE Fax for National Calls");
  EXPECT_EQ(NationalFaxOverrule(rt, "020 1234567"), 1);
  EXPECT_EQ(NationalFaxOverrule(rt, "+31 (0)20 1234567"), 1);
  EXPECT_EQ(NationalFaxOverrule(rt, "0044 20 7946"), 0);
  rt.settings.set(S::FaxOverruleForNationalCalls_Text, "Use ActiveFax\u00AE for National Calls");
  EXPECT_EQ(NationalFaxOverrule(rt, "020 1234567"), 2);
}

// The gateway fax's message fields are its record's own: the loaded
// settings stay as they are for the next record.
TEST_F(NumberConversionTest, MessageFieldsOfAGatewayFax) {
  rt.job.identity.UserName = "anna";
  Settings& s = rt.settings;
  s.setLines(S::FaxMemo_Lines, {"Dear %username%", "see attached"});
  s.set(S::FaxSubject_Text, "Fax for %username%");
  s.set(S::HTMLBody_Text, "/x/body.htm");
  s.set(S::EmailCC_Text, "cc@example.com");
  s.set(S::EmailSubject_Text, "Invoice");
  s.setLines(S::MessageText_Lines, {"Please find attached"});
  SettingOverrides record;
  ClearJobFields(rt, rt.job, "020 1234567", record);
  EXPECT_EQ(rt.job.FaxRecordNumber, "020 1234567");
  EXPECT_EQ(record.lines(s, S::MessageText_Lines), (std::vector<std::string>{"Dear anna", "see attached"}));
  EXPECT_EQ(record.text(s, S::EmailSubject_Text), "Fax for anna");
  EXPECT_EQ(record.text(s, S::HTMLBody_Text), "");
  EXPECT_EQ(record.text(s, S::EmailCC_Text), "");
  EXPECT_EQ(record.text(s, S::EmailTO_Text), "");

  EXPECT_EQ(s.lines(S::MessageText_Lines), (std::vector<std::string>{"Please find attached"}));
  EXPECT_EQ(s.text(S::EmailSubject_Text), "Invoice");
  EXPECT_EQ(s.text(S::HTMLBody_Text), "/x/body.htm");
  EXPECT_EQ(s.text(S::EmailCC_Text), "cc@example.com");
}

}  // namespace
}  // namespace zorv::test
