// The vendor's business number: the check-digit rule and the register page.
#include "delivery/database/business_number.h"

#include <gtest/gtest.h>

#include "core/core_fixture.h"
#include "peers/file_server_peers.h"

namespace zorv {
namespace {

TEST(BusinessNumber, OnlyElevenDigitsWithTheCheckSumPass) {
  const std::pair<const char*, bool> cases[] = {
      {"", true},
      {"12345679016", true},
      {"51824753556", true},
      {"12345679017", false},
      {"22345679016", false},
      {"1234567901x", false},
      {"12345679O16", false},
      {"123456790", false},
      {"123456790160", false},
      {" 12345679016", false},
  };
  for (const auto& [number, valid] : cases) EXPECT_EQ(CheckBusinessNumber(number), valid) << "\"" << number << "\"";
}

TEST(BusinessNumber, ChangingAnyDigitOfAValidNumberBreaksIt) {
  const std::string valid = "51824753556";
  for (std::size_t i = 0; i < valid.size(); ++i) {
    std::string changed = valid;
    changed[i] = changed[i] == '9' ? '0' : static_cast<char>(changed[i] + 1);
    EXPECT_FALSE(CheckBusinessNumber(changed)) << changed;
  }
}

TEST(BusinessNumber, RegisterPageGivesNameAndLocality) {
  const std::string page =
      "<html><table><tr><td>Name</td><td align=\"left\">ACME PTY LTD</td></tr>"
      "<tr><td>Locality of Registered Office</td><td align=\"left\">SYDNEY NSW 2000</td></tr></table></html>";
  const BusinessRegisterEntry e = ParseBusinessRegisterPage(page);
  EXPECT_EQ(e.CompanyName, "ACME PTY LTD");
  EXPECT_EQ(e.Suburb, "SYDNEY");
  EXPECT_EQ(e.State, "NSW");
  EXPECT_EQ(e.Postcode, "2000");
  // A two-letter state is cut by the same positions.
  const BusinessRegisterEntry shifted = ParseBusinessRegisterPage(
      "<td align=\"left\">X</td>Locality of Registered Office<td align=\"left\">DARWIN NT 0800</td>");
  EXPECT_EQ(shifted.Suburb, "DARWI");
  EXPECT_EQ(shifted.State, " NT");
  EXPECT_EQ(shifted.Postcode, "0800");
  const BusinessRegisterEntry none = ParseBusinessRegisterPage("<html>nothing here</html>");
  EXPECT_EQ(none.CompanyName, "");
  EXPECT_EQ(none.Suburb, "");
}

TEST(BusinessRegister, LookUpOverHttp) {
  test::TempFolder served;
  test::WriteFile(served.file("cgi-bin/gns030c"),
                  "<td align=\"left\">ACME PTY LTD</td>Locality of Registered Office<td align=\"left\">SYDNEY NSW "
                  "2000</td>");
  test::FileServerPeer server(test::FileServerKind::Http, served.path());
  ASSERT_EQ(server.failure(), "");
  Runtime rt;
  EXPECT_FALSE(LookupBusinessNumber(rt, rt.job, "12345679016").Entry) << "no register set: no look-up";
  rt.settings.set(S::BusinessRegisterAddress_Text, "http://127.0.0.1:" + std::to_string(server.port()) + "/");
  const BusinessLookup found = LookupBusinessNumber(rt, rt.job, "12345679016");
  ASSERT_EQ(found.Error, "");
  ASSERT_TRUE(found.Entry);
  EXPECT_EQ(found.Entry->CompanyName, "ACME PTY LTD");
  EXPECT_EQ(found.Entry->Postcode, "2000");
  // A page the register does not have is an error, not empty fields.
  rt.settings.set(S::BusinessRegisterAddress_Text, "http://127.0.0.1:" + std::to_string(server.port()) + "/none");
  EXPECT_NE(LookupBusinessNumber(rt, rt.job, "12345679016").Error, "");
}

}  // namespace
}  // namespace zorv
