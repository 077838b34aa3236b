// Recipient and fax number checks, and numbers in the form each channel wants.
#include "jobengine/recipient_checks.h"

#include <gtest/gtest.h>

#include "core/core_fixture.h"

namespace zorv::test {
namespace {

// Checks which texts pass as fax numbers or recipient lists, and how a number is rewritten for a
// fax gateway, SMS or a national fax route. The first two tests run tables of inputs through plain
// functions that need no settings. The others share a fixture whose runtime holds country code 31,
// and change single settings between calls, so within a test the order of the lines decides which
// settings a call sees. The last test follows a fax number into the job and the message fields.
TEST(IsFaxNumber, CharactersAndLength) {
  const std::pair<std::string, bool> cases[] = {
      {"[fax]", true},           {" [FAX] ", true},  {"12", false},       {"123", true},
      {"+31 (20) 123-45/67", true}, {"020.1234567", false}, {"0201234567;0301234567", true},
      {"020 1234567x", false},   {"", false},
  };
  for (const auto& [text, fax] : cases) EXPECT_EQ(IsFaxNumber(text), fax) << text;
  // The slash counts as valid in a fax number but is not kept here: 45/67 becomes 4567. Letters
  // and the dot go too, while spaces, brackets, the hyphen and the list's semicolon stay.
  EXPECT_EQ(KeepPhoneCharacters("+31 (20) 123-45/67 ext.9;x"), "+31 (20) 123-4567 9;");
}

TEST(IsRecipientList, AddressesListsAndChannelAddresses) {
  // A bracketed fax item is judged by what follows its colon, so 020 1234 passes and abc does not.
  // A channel address needs something before the @, and its channel name may be in either case.
  const std::pair<std::string, bool> cases[] = {
      {"anna@example.com", true},
      {"not an address; bob@example.com", true},  // one valid item is enough
      {"a@b.c", true},                             // five characters, two labels
      {"anna@localhost", false},                   // one domain label
      {"anna@mail.3com.example", true},            // a later label may start with a digit + 2 more
      {"anna@example.1x", false},                  // ... but not with fewer behind it
      {"first.last@sub-domain.example.org", true},
      {"first..last@example.org", false},
      {"\"quoted\\\"name\"@example.org", true},  // a quoted local part with an escaped quote
      {"\"line\rbreak\"@example.org", false},
      {"x@y", false},                              // items under five characters never count
      {"0612345678@sms", true},
      {"0612345678@VOICE", true},
      {"@sms", false},
      {"[email]", true},
      {"[FAX:020 1234]", true},
      {"[FAX:abc]", false},
      {"anna@exa_mple.com", false},
      {"m\xC3\xBCller@example.com", true},  // bytes from 128 up are atom characters
  };
  for (const auto& [text, list] : cases) EXPECT_EQ(IsRecipientList(text), list) << text;
}

class NumberConversionTest : public CoreTest {
 protected:
  // Set anew for each test, since a fixture is constructed once per test. The tests' national
  // numbers are those that reduce to country code 31.
  NumberConversionTest() {
    Settings& s = rt.settings;
    s.setChecked("ConvertPlus.Checked", true);
    s.set("OrlendaCountryCode.Text", "31");
    s.setChecked("ConvertPlusSMS.Checked", true);
    s.set("SMSCountryCode.Text", "31");
    s.set("MSFaxDefaultCountryCode.Text", "31");
  }
};

TEST_F(NumberConversionTest, GatewayNumbers) {
  // The leading 0 gives way to the prefix and country code: 020 1234567 becomes +31 and 201234567.
  // A number starting with 00 already has its country code and gets no second one.
  EXPECT_EQ(FaxToInternational(rt, "020 1234567"), "+31201234567");
  EXPECT_EQ(FaxToInternational(rt, "0044 20 7946"), "+44207946");
  EXPECT_EQ(FaxToInternational(rt, "+31 (0)20 1234567"), "+31201234567");
  rt.settings.set("EmailToFaxCountryPrefix.Text", "00");
  EXPECT_EQ(FaxToInternational(rt, "020 1234567"), "0031201234567");
  rt.settings.set("EmailToFaxCountryPrefix.Text", "+");
  // Only the own country code is taken off, with the trunk 0 put back; 44 stays international.
  rt.settings.setChecked("OrlendaRemoveCountrycode.Checked", true);
  EXPECT_EQ(FaxToInternational(rt, "+31 20 1234567"), "0201234567");
  EXPECT_EQ(FaxToInternational(rt, "0044 20 7946"), "+44207946");
  // Without conversion only the punctuation goes and the leading 0 stays.
  rt.settings.setChecked("ConvertPlus.Checked", false);
  EXPECT_EQ(FaxToInternational(rt, "(020) 123-4567"), "0201234567");
}

TEST_F(NumberConversionTest, SmsNumbers) {
  EXPECT_EQ(SmsToInternational(rt, "06 12345678"), "0031612345678");
  // A number without its leading 0 still counts as national, so both forms give the same result.
  EXPECT_EQ(SmsToInternational(rt, "612345678"), "0031612345678");
  EXPECT_EQ(SmsToInternational(rt, "+44 7700 900123"), "00447700900123");
  EXPECT_EQ(SmsToInternational(rt, "0044 7700 900123"), "00447700900123");
}

TEST_F(NumberConversionTest, NationalNumbersTakeTheChosenFaxRoute) {
  EXPECT_EQ(NationalFaxOverrule(rt, "020 1234567"), 0);  // no overrule chosen
  rt.settings.set("FaxOverruleForNationalCalls.Text", "Use Microsoft\u00AE Fax for National Calls");
  EXPECT_EQ(NationalFaxOverrule(rt, "020 1234567"), 1);
  EXPECT_EQ(NationalFaxOverrule(rt, "+31 (0)20 1234567"), 1);
  EXPECT_EQ(NationalFaxOverrule(rt, "0044 20 7946"), 0);
  rt.settings.set("FaxOverruleForNationalCalls.Text", "Use ActiveFax\u00AE for National Calls");
  EXPECT_EQ(NationalFaxOverrule(rt, "020 1234567"), 2);
}

TEST_F(NumberConversionTest, MessageFieldsOfAGatewayFax) {
  rt.job.identity.UserName = "anna";
  Settings& s = rt.settings;
  s.set("FaxMemo.Lines", "Dear %username%\nsee attached");
  s.set("FaxSubject.Text", "Fax for %username%");
  s.set("HTMLBody.Text", "/x/body.htm");
  s.set("EmailCC.Text", "cc@example.com");
  // The memo and subject are expanded into the message fields, while the body file and copy
  // address set above must not reach the fax. The number is kept as typed, space included.
  ClearJobFields(rt, "020 1234567");
  EXPECT_EQ(rt.job.FaxRecordNumber, "020 1234567");
  EXPECT_EQ(s.lines("MessageText.Lines"), (std::vector<std::string>{"Dear anna", "see attached"}));
  EXPECT_EQ(s.text("EmailSubject.Text"), "Fax for anna");
  EXPECT_EQ(s.text("HTMLBody.Text"), "");
  EXPECT_EQ(s.text("EmailCC.Text"), "");
  EXPECT_EQ(s.text("EmailTO.Text"), "");
}

}  // namespace
}  // namespace zorv::test
