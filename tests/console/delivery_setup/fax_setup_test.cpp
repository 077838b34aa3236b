// The Fax and SMS tabs: the fax queue test, the cover page folder, the
// dialled-number previews, the account the two services share, and the
// entries of the fax page's lists against what the queue reads.
#include <filesystem>

#include "common/process/system_info.h"
#include "common/text/text_helpers.h"
#include "console/console_controls.h"
#include "console/delivery_setup/fax_setup.h"
#include "console_fixture.h"
#include "core/settings/settings_stores.h"
#include "delivery/fax/fax_schedule.h"

namespace zorv::test {
namespace {

namespace fs = std::filesystem;

class FaxSetupTest : public ConsoleTest {
 protected:
  std::string QueueIni() { return home("zorvfaxqueue/queue.ini"); }
  // Gives an empty string when nothing was asked, since back() on an empty vector is undefined; a
  // missing prompt then shows up as a plain mismatch.
  std::string LastPrompt() { return prompter().asked.empty() ? std::string() : prompter().asked.back().Text; }
};

// Prompts are compared in full, so the line breaks inside these texts count as well.
constexpr const char* kFound = "Fax Server Found,\r\nConnection successful!";
constexpr const char* kNotFound =
    "Connection to the Fax Server failed\r\nThe Fax Machine name specified is invalid\r\nor the specified fax "
    "service is not installed";

// The server counts as found when the name is empty, is this computer's name, or is that name in
// lower case with blanks around it. The ini line is the reverse of the check box: using the user's
// TSID writes UseDeviceTSID=0, and not using it writes 1.
TEST_F(FaxSetupTest, TheQueueTestFindsThisComputerAndWritesTheIdentityChoice) {
  const struct {
    std::string server;
    bool usersTsid;
    const char* prompt;
    const char* ini;  // the UseDeviceTSID line, or nullptr: no queue.ini
  } cases[] = {
      {"elsewhere", true, kNotFound, nullptr},
      {"", true, kFound, "UseDeviceTSID=0"},
      {ComputerName(), false, kFound, "UseDeviceTSID=1"},
      {" " + ToLower(ComputerName()) + " ", true, kFound, "UseDeviceTSID=0"},
  };
  // The rows share one home folder, so the failing row has to come first: once a later row has
  // written queue.ini, the check that there is none could no longer hold.
  for (const auto& c : cases) {
    settings().set(S::MSFaxServer_Text, c.server);
    settings().setChecked(S::UseUsersTSID_Checked, c.usersTsid);
    TestFaxServer(session());
    EXPECT_EQ(LastPrompt(), c.prompt) << c.server;
    if (!c.ini) {
      EXPECT_FALSE(fs::exists(QueueIni())) << c.server;
    } else {
      EXPECT_NE(ReadFile(QueueIni()).find(c.ini), std::string::npos) << c.server;
    }
  }
}

TEST_F(FaxSetupTest, AQueueWhoseSettingsCannotBeWrittenFailsTheTest) {
  // A directory with the file's name makes the write fail. The user then gets the same text as for
  // an unknown server, as an error prompt.
  fs::create_directories(QueueIni());  // a folder where the file belongs
  TestFaxServer(session());
  EXPECT_EQ(LastPrompt(), kNotFound);
  EXPECT_EQ(prompter().asked.back().Kind, PromptKind::Error);
}

TEST_F(FaxSetupTest, TheIdentityBoxWritesTheQueueAtOnce) {
  // Nothing is called between the change and the read, so the change itself has to rewrite
  // queue.ini, without waiting for Apply.
  settings().setChecked(S::UseUsersTSID_Checked, true, SettingOrigin::User);
  EXPECT_NE(ReadFile(QueueIni()).find("UseDeviceTSID=0"), std::string::npos);
  settings().setChecked(S::UseUsersTSID_Checked, false, SettingOrigin::User);
  EXPECT_NE(ReadFile(QueueIni()).find("UseDeviceTSID=1"), std::string::npos);
  EXPECT_TRUE(session().view.ApplyEnabled);
}

TEST_F(FaxSetupTest, TheCoverPageOfTheLocaleComesFirst) {
  const std::string folder = FaxCoverPageFolder(rt());
  // With language code en and country code US this would be the folder's en-US/GENERIC.cov, beside
  // the common GENERIC.cov one level up.
  const std::string local = folder + "/" + LocaleLanguageCode() + "-" + LocaleCountryCode() + "/GENERIC.cov";
  const std::string common = folder + "/GENERIC.cov";
  settings().set(S::FaxCoverPage_Text, "GENERIC");

  OpenFaxCoverPage(session());
  // With neither file present the folder itself is opened, and it has to exist by then.
  EXPECT_EQ(shell().opened, std::vector<std::string>{folder});
  EXPECT_TRUE(fs::is_directory(folder));
  WriteFile(common, "cover");
  OpenFaxCoverPage(session());
  WriteFile(local, "cover");
  OpenFaxCoverPage(session());
  // The first entry comes from the call with only the common file present, the second from the
  // call with both, which shows that the local file wins.
  EXPECT_EQ(shell().shown, (std::vector<std::string>{common, local}));
  // A name that climbs out of the folder finds nothing there.
  WriteFile(home("zorvfaxqueue/outside.cov"), "x");
  settings().set(S::FaxCoverPage_Text, "../outside");
  OpenFaxCoverPage(session());
  // Still the two from before: the call falls back to opening the folder, just as it does when
  // there is no cover page.
  EXPECT_EQ(shell().shown.size(), 2u);
  EXPECT_EQ(shell().opened.back(), folder);
}

TEST_F(FaxSetupTest, PreviewsShowTheNumberAsItIsDialled) {
  Settings& s = settings();
  // The dialling rules are set without the User origin, so they do not enable Apply themselves and
  // the check after the loop speaks for the typed test numbers alone.
  s.setChecked(S::MSFaxUseConversion_Checked, true);
  s.set(S::MSFaxDefaultCountryCode_Text, "31");
  s.setChecked(S::ConvertPlusSMS_Checked, true);
  s.set(S::SMSCountryCode_Text, "31");
  s.set(S::SMSAreaPrefix_Text, "0");
  s.set(S::SMSInternationalAccess_Text, "00");
  s.set(S::SMSCountryCodePrefix_Text, "+");
  s.setChecked(S::ConvertPlus_Checked, true);
  s.set(S::OrlendaCountryCode_Text, "32");
  s.set(S::EmailToFaxCountryPrefix_Text, "00");
  // Blanks and dashes are dropped and the leading 0 gives way to the prefix and country code. So
  // 020 1234567 becomes +31 and 201234567, while 0471 123456 with prefix 00 and code 32 becomes
  // 00, 32 and 471123456. The last two rows follow the same rules through two different test
  // boxes.
  const struct {
    TextSetting edit;
    const char* typed;
    TextSetting preview;
    const char* shown;
  } cases[] = {
      {S::MSFaxTestNumber_Text, "020 1234567", S::testresult4_Caption, "+31201234567"},
      {S::TestNumber2_Text, "06-12345678", S::TestResult2_Caption, "+31612345678"},
      {S::TestNumber_Text, "0471 123456", S::TestResult_Caption, "0032471123456"},
      {S::TestNumber1_Text, "0471 123456", S::testresult1_Caption, "0032471123456"},
  };
  for (const auto& c : cases) {
    s.set(c.edit, c.typed, SettingOrigin::User);
    EXPECT_EQ(s.text(c.preview), c.shown) << c.edit.name();
  }
  // A change of the dialling rule shows at once; test numbers are nothing to save.
  EXPECT_FALSE(session().view.ApplyEnabled);
  // No number is typed again: the 020 1234567 from the loop is converted anew, with 49 in place of
  // 31. Unlike a test number, a rule is something to save, so Apply becomes available.
  s.set(S::MSFaxDefaultCountryCode_Text, "49", SettingOrigin::User);
  EXPECT_EQ(s.text(S::testresult4_Caption), "+49201234567");
  EXPECT_TRUE(session().view.ApplyEnabled);
}

TEST_F(FaxSetupTest, TheSharedAccountFollowsTheTabShown) {
  Settings& s = settings();
  // The tab showing decides the direction of the copy. Under SMS a change to a Tovrin setting is
  // carried over to its Orlenda partner, and the test number goes along.
  session().view.SetupTab = "SMS";
  s.set(S::TovrinCountryCode_Text, "31", SettingOrigin::User);
  s.setChecked(S::TovrinAcknowledge_Checked, true, SettingOrigin::User);
  s.set(S::TestNumber1_Text, "0201234567", SettingOrigin::User);
  EXPECT_EQ(s.text(S::OrlendaCountryCode_Text), "31");
  EXPECT_TRUE(s.checked(S::OrlendaAcknowledge_Checked));
  EXPECT_EQ(s.text(S::TestNumber_Text), "0201234567");

  // Now the other way round: under Fax an Orlenda change is carried over to Tovrin. Without the
  // tab as a guide, neither side could be taken as the source.
  session().view.SetupTab = "Fax";
  s.set(S::OrlendaAreaPrefix_Text, "9", SettingOrigin::User);
  s.setChecked(S::OrlendaNotifyErrors_Checked, false, SettingOrigin::User);
  EXPECT_EQ(s.text(S::TovrinAreaPrefix_Text), "9");
  EXPECT_FALSE(s.checked(S::TovrinNotifyErrors_Checked));

  // Another tab copies nothing; with the mail-to-fax method its preview follows.
  session().view.SetupTab = "General";
  s.setChecked(S::UseZORVFax_Checked, true);
  // The 44 stays on the Tovrin side, so the Orlenda code still holds the 31 copied under the SMS
  // tab. The preview shows the test number copied there too, unchanged, as this test sets no
  // conversion rule.
  s.set(S::TovrinCountryCode_Text, "44", SettingOrigin::User);
  EXPECT_EQ(s.text(S::OrlendaCountryCode_Text), "31");
  EXPECT_EQ(s.text(S::TestResult_Caption), "0201234567");
}

TEST_F(FaxSetupTest, TheFaxListsOfferWhatTheQueueReads) {
  const auto items = [](std::string_view control) { return ControlItems(*FindConsoleControl(control)); };
  const auto sendAt = items("FaxSendAt");
  ASSERT_EQ(sendAt.size(), 4u);
  // The constants are used as list positions, so the order of the entries is part of the contract:
  // moving one would make the queue act on a different choice than the user picked.
  EXPECT_EQ(sendAt[FaxSendNow], "Now");
  EXPECT_EQ(sendAt[FaxSendAtTime], "At");
  EXPECT_EQ(sendAt[FaxSendAfter], "Current time +");
  EXPECT_EQ(sendAt[FaxSendDiscount], "Discount period");
  // The queue's priority: 0 low, 1 normal, 2 high.
  EXPECT_EQ(items("FaxPriority"), (std::vector<std::string>{"Low", "Normal", "High"}));

  const auto national = items("FaxOverruleForNationalCalls");
  ASSERT_EQ(national.size(), 3u);
  settings().set(S::FaxOverruleForNationalCalls_Text, "no changes for national calls", SettingOrigin::User);
  // The typed text differs from a listed entry only in its capitals, so it is replaced by the
  // list's own spelling. Text that already equals an entry, as in the second round, stays as it
  // is.
  KeepListedChoice(session(), S::FaxOverruleForNationalCalls_Text, national);
  EXPECT_EQ(settings().text(S::FaxOverruleForNationalCalls_Text), "No changes for National Calls");
  settings().set(S::FaxOverruleForNationalCalls_Text, national[1], SettingOrigin::User);
  KeepListedChoice(session(), S::FaxOverruleForNationalCalls_Text, national);
  EXPECT_EQ(settings().text(S::FaxOverruleForNationalCalls_Text), national[1]);
}

}  // namespace
}  // namespace zorv::test
