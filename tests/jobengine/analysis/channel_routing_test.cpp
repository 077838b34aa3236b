// The mail-to-fax gateway's addresses and the channel letters of a "b1" code.
#include <gtest/gtest.h>

#include "core/core_fixture.h"
#include "jobengine/analysis/mail_to_fax_addresses.h"
#include "jobengine/analysis/route_by_channels.h"

namespace zorv::test {
namespace {

class ChannelRoutingTest : public CoreTest {
 protected:
  ChannelRoutingTest() {
    rt.settings.setChecked(S::UseMSFax_Checked, false);
    rt.settings.set(S::Mail2Fax_Text, "@Fax.Example.com");
  }
  static constexpr const char* kMail = "a@x.com\t0612@sms\t020@fax.example.com\t";
};

TEST_F(ChannelRoutingTest, GatewayAddresses) {
  EXPECT_EQ(KeepMailToFaxAddresses(rt, kMail), "020@fax.example.com\t");
  EXPECT_EQ(DropMailToFaxAddresses(rt, kMail), "a@x.com\t0612@sms\t");
  // Without a gateway in use nothing is a gateway address.
  rt.settings.setChecked(S::UseMSFax_Checked, true);
  EXPECT_EQ(KeepMailToFaxAddresses(rt, kMail), "");
  EXPECT_EQ(DropMailToFaxAddresses(rt, kMail), kMail);
  rt.settings.setChecked(S::UseMSFax_Checked, false);
  rt.settings.set(S::Mail2Fax_Text, "fax");
  EXPECT_EQ(KeepMailToFaxAddresses(rt, kMail), "");
}

struct RouteCase {
  std::string Code, Email, Fax, CodeAfter;
  bool Printed;
};

TEST_F(ChannelRoutingTest, ChannelLettersChooseTheLists) {
  const RouteCase cases[] = {
      {"b1E", "a@x.com\t", "", "b1E", false},
      {"b1S", "0612@sms\t", "", "b1S", false},
      {"b1F", "020@fax.example.com\t", "030 1\t", "b1F", false},
      {"b1", "", "", "b1P", true},
      {"b1ESFP", kMail, "030 1\t", "b1ESFP", true},
  };
  for (const RouteCase& c : cases) {
    PageCommandState& page = rt.job.detection;
    page.PageEmailList = kMail;
    page.PageFaxList = "030 1\t";
    page.PostProcessingCode = c.Code;
    rt.job.PageAlsoPrinted = false;
    RouteByChannels(rt, rt.job);
    EXPECT_EQ(page.PageEmailList, c.Email) << c.Code;
    EXPECT_EQ(page.PageFaxList, c.Fax) << c.Code;
    EXPECT_EQ(page.PostProcessingCode, c.CodeAfter) << c.Code;
    EXPECT_EQ(rt.job.PageAlsoPrinted, c.Printed) << c.Code;
  }
}

// An address is an SMS or gateway address when it ends with the domain, as
// the senders decide: one that only holds it is a mail address.
TEST_F(ChannelRoutingTest, AddressesThatOnlyHoldADomainAreMail) {
  constexpr const char* kLookalikes = "x@smsgroup.com\t0612@sms\tboss@fax.example.com.au\t";
  PageCommandState& page = rt.job.detection;
  page.PageEmailList = kLookalikes;
  page.PostProcessingCode = "b1E";
  RouteByChannels(rt, rt.job);
  EXPECT_EQ(page.PageEmailList, "x@smsgroup.com\tboss@fax.example.com.au\t");
  EXPECT_EQ(KeepMailToFaxAddresses(rt, kLookalikes), "");

  // With SMS only and an SMS domain of three characters, the gateway's
  // addresses stay for the fax.
  rt.settings.set(S::SMSDomain_Text, "@sm");
  page.PageEmailList = kMail;
  page.PageFaxList.clear();
  page.PostProcessingCode = "b1SF";
  RouteByChannels(rt, rt.job);
  EXPECT_EQ(page.PageEmailList, "020@fax.example.com\t");
}

}  // namespace
}  // namespace zorv::test
