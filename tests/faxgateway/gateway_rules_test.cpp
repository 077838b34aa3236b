// The gateway's small rules: address check, due test, job variables, the
// mail of one fax and its settings file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <thread>

#include "common/files/settings_file_update.h"
#include "common/text/text_helpers.h"
#include "faxgateway/email_address.h"
#include "faxgateway/fax_job_due.h"
#include "faxgateway/fax_job_mail.h"
#include "faxgateway/gateway_settings.h"
#include "faxgateway/locale_country_code.h"
#include "test_support.h"

namespace zorv::faxgateway {
namespace {

using faxqueue::Clock;

// Checks the gateway's rules singly, without a running gateway or a mail server. Tables of cases
// cover the address check and the due test; the variable and mail tests share the job that
// QueuedJob builds. LocalTime places the due cases on one fixed day in local time, so that a
// moment can be set against a period such as 22:00 to 06:00 to the second. The settings tests work
// on real files in a temporary folder, the last one with two threads writing the same file.
Clock::time_point LocalTime(int hour, int minute, int second, int day = 13) {
  return test::LocalTime(2026, 12, day, hour, minute, second);
}

TEST(IsValidEmailAddress, Addresses) {
  // Quoting admits a blank or an escaped quote to the local part but not a carriage return. The
  // domain is held to labels of its own form, so exa_mple fails on its underscore.
  const std::pair<const char*, bool> cases[] = {
      {"alice@example.com", true},
      {"alice.smith@example.com", true},          // a dotted local part
      {"\"alice smith\"@example.com", true},      // a quoted local part holding a blank
      {"alice+fax@example.com", true},            // a plus sign in the local part
      {"alice@mail-gw.example.com", true},        // a hyphen inside a label
      {"\"a\\\"b\"@example.com", true},           // an escaped quote
      {"alice..smith@example.com", false},        // two dots in a row
      {"alice@1example.com", false},              // a label beginning with a digit
      {"alice@example-.com", false},              // a label ending with a hyphen
      {"alice@example.com-", false},              // a domain ending with a hyphen
      {"alice@localhost", false},                 // a domain without a dot
      {"alice@example.", false},
      {"", false},
      {"@example.com", false},
      {"alice smith@example.com", false},
      {"\"alice\r\"@example.com", false},
      {"alice@exa_mple.com", false},
  };
  for (const auto& [address, valid] : cases) EXPECT_EQ(IsValidEmailAddress(address), valid) << address;
}

TEST(IsFaxJobDue, SchedulesAndDiscountPeriods) {
  // For schedule type 2 both ends belong to the period: with 18:00 to 23:00 a fax is due at
  // 18:00:00 and 23:00:00, but not at 17:59:59 or 23:00:01. A start later than the end means a
  // period over midnight: 22:00 to 06:00 takes in 23:30 and 05:59:59 and leaves out noon. A start
  // that cannot be read makes the fax not due.
  struct Case {
    const char* name;
    int scheduleType;
    Clock::time_point scheduled;
    const char* start;
    const char* end;
    Clock::time_point now;
    bool due;
  } cases[] = {
      {"now", 0, LocalTime(9, 0, 0), "20:00", "07:00", LocalTime(9, 0, 0), true},
      {"set time to come", 1, LocalTime(9, 30, 0), "20:00", "07:00", LocalTime(9, 29, 59), false},
      {"set time come", 1, LocalTime(9, 30, 0), "20:00", "07:00", LocalTime(9, 30, 0), true},
      {"period start", 2, {}, "18:00", "23:00", LocalTime(18, 0, 0), true},
      {"period end", 2, {}, "18:00", "23:00", LocalTime(23, 0, 0), true},
      {"before period", 2, {}, "18:00", "23:00", LocalTime(17, 59, 59), false},
      {"after period", 2, {}, "18:00", "23:00", LocalTime(23, 0, 1), false},
      {"wrap: late evening", 2, {}, "22:00", "06:00", LocalTime(23, 30, 0), true},
      {"wrap: early morning", 2, {}, "22:00", "06:00", LocalTime(5, 59, 59), true},
      {"wrap: end", 2, {}, "22:00", "06:00", LocalTime(6, 0, 0), true},
      {"wrap: day", 2, {}, "22:00", "06:00", LocalTime(12, 0, 0), false},
      {"wrap: just before", 2, {}, "22:00", "06:00", LocalTime(21, 59, 59), false},
      {"unreadable period", 2, {}, "late", "06:00", LocalTime(23, 0, 0), false},
  };
  for (const Case& c : cases) {
    faxqueue::FaxJob job;
    job.ScheduleType = c.scheduleType;
    // Only this time is filled in, not ScheduleTime, so the set-time cases show that the due test
    // goes by the original time.
    job.OriginalScheduledTime = c.scheduled;
    faxqueue::QueueConfiguration queue;
    queue.DiscountRateStart = c.start;
    queue.DiscountRateEnd = c.end;
    EXPECT_EQ(IsFaxJobDue(job, queue, c.now), c.due) << c.name;
  }
}

// The number is in national form with its leading 0, which gives the country code and prefix rules
// something to change.
faxqueue::FaxJob QueuedJob() {
  faxqueue::FaxJob job;
  job.RecipientNumber = "0201234567";
  job.Subject = "Invoice 42";
  job.Sender.Email = "alice@example.com";
  job.Sender.Company = "Acme";
  return job;
}

TEST(ExpandFaxJobVariables, JobValues) {
  FaxNumberRules rules;
  rules.DefaultCountryCode = "31";
  const faxqueue::FaxJob job = QueuedJob();
  // Variable names match in any mix of case. The number loses its leading 0 and gains the prefix
  // and country code: 0201234567, then 201234567, then +31201234567.
  EXPECT_EQ(ExpandFaxJobVariables("%FaxNumber%@fax.example.com", job, rules), "+31201234567@fax.example.com");
  EXPECT_EQ(ExpandFaxJobVariables("%fax% %subject% %EMAIL% %emailfrom% %emailaddress%", job, rules),
            "+31201234567 Invoice 42 alice@example.com alice@example.com alice@example.com");
  // Only the output prefix changes: 00 takes the place of the plus sign, while country code and
  // number stay as they were.
  rules.CountryOutputPrefix = "00";
  EXPECT_EQ(ExpandFaxJobVariables("%faxnumber%@fax.example.com", job, rules), "0031201234567@fax.example.com");
  faxqueue::FaxJob tricky = job;
  // Gives the job a subject that looks like a variable, to show that an inserted value is not
  // expanded in its turn.
  tricky.Subject = "%fax%";
  EXPECT_EQ(ExpandFaxJobVariables("%subject%", tricky, rules), "%fax%") << "replaced in order, each once";
}

TEST(FaxMail, BlankFromTakesTheJobSender) {
  const faxqueue::FaxJob job = QueuedJob();
  // A From of blanks counts as empty, and the blanks around recipient and subject are trimmed off.
  MailMessage m = FaxMail("  ", " +31201234567@fax.example.com ", " Fax ", "body", job, "/tmp/document.tif");
  EXPECT_EQ(m.From.Address, "alice@example.com");
  EXPECT_EQ(m.ReplyTo, "alice@example.com");
  EXPECT_EQ(m.To, std::vector<std::string>{"+31201234567@fax.example.com"});
  EXPECT_EQ(m.Subject, "Fax");
  EXPECT_EQ(m.Organization, "Acme");
  ASSERT_EQ(m.Attachments.size(), 1u);
  EXPECT_EQ(m.Attachments[0].FileName, "document.tif");
  // The blank recipient is reported before the default account or the image path could cause
  // another error.
  EXPECT_EQ(SendFaxMail(FaxMail("a@example.com", "", "", "", job, "/tmp/x.tif"), SmtpAccount()), "TO not specified.");
}

TEST(GatewaySettings, ReadsTheFileAndScramblesAClearPassword) {
  test::TempFolder dir;
  const std::string file = dir.file("ScrivaneT37.ini");
  // The body holds a backslash and an n as two characters inside quotes; reading turns them into a
  // real line break, CR LF.
  test::WriteFile(file,
                  "[TForm1]\r\nT37EmailAddressTo_Text=%faxnumber%@fax.example.com\r\n"
                  "T37EmailBody_Lines=\"Line 1\\nLine 2\"\r\nT37DefaultCountryCode_Text=31\r\n"
                  "T37SMTPHost_Text=127.0.0.1\r\nT37SMTPPort_Value=2525\r\nT37SMTPUserID_Text=fax\r\n"
                  "T37SMTPPassword_Text=S3cret-pw\r\nT37UseJobEmail_Checked=0\r\n[Other]\r\nKeep=1\r\n");
  ::chmod(file.c_str(), 0644);
  GatewaySettings s = ReadGatewaySettings(file);
  EXPECT_EQ(s.EmailAddressTo, "%faxnumber%@fax.example.com");
  EXPECT_EQ(s.EmailBody, "Line 1\r\nLine 2");
  EXPECT_EQ(s.Numbers.DefaultCountryCode, "31");
  // The file names neither the area code prefix nor the output prefix, so these two values are the
  // defaults.
  EXPECT_EQ(s.Numbers.AreaCodePrefix, "0");
  EXPECT_EQ(s.Numbers.CountryOutputPrefix, "+");
  EXPECT_EQ(s.SmtpPort, 2525);
  EXPECT_EQ(s.SmtpPassword, "S3cret-pw");
  EXPECT_FALSE(s.UseJobEmail);

  // An empty result means success; a failure would come back as text.
  EXPECT_EQ(ProtectStoredPassword(file), "");
  const std::string stored = test::ReadFile(file);
  EXPECT_EQ(stored.find("S3cret-pw"), std::string::npos) << stored;
  EXPECT_NE(stored.find("T37SMTPPassword_Text=scrambled:"), std::string::npos) << stored;
  EXPECT_NE(stored.find("[Other]\r\nKeep=1"), std::string::npos) << "other lines stay";
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  // The file was set to 0644 above, so owner-only access can come only from the rewrite.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(ReadGatewaySettings(file).SmtpPassword, "S3cret-pw") << "the scrambled password reads back";

  // A missing file is no error: it gives the same defaults as a file that lacks the keys.
  const GatewaySettings defaults = ReadGatewaySettings(dir.file("missing.ini"));
  EXPECT_EQ(defaults.SmtpPort, 25);
  EXPECT_TRUE(defaults.UseJobEmail);
  EXPECT_EQ(defaults.Numbers.DefaultCountryCode, LocaleCountryCode()) << "a blank country code is the locale's";
}

TEST(GatewaySettings, ScramblingThePasswordNeverLosesWhatAWindowSavesMeanwhile) {
  // The poll scrambles a clear password while the window may save: each
  // rewrite reads and writes the file whole, so without one lock between
  // them a Save made in between was overwritten by the older text.
  test::TempFolder dir;
  const std::string file = dir.file("ScrivaneT37.ini");
  test::WriteFile(file, "[TForm1]\r\nT37SMTPHost_Text=127.0.0.1\r\n");
  constexpr int kSaves = 150;
  // Each round puts a new clear password in first, so ProtectStoredPassword has a rewrite to do
  // every time and keeps competing with the saves.
  std::thread poll([&] {
    for (int i = 0; i < kSaves; ++i) {
      UpdateSettingsFile(file, "TForm1", "T37SMTPPassword_Text=Clear-" + std::to_string(i) + "\r\n");
      ProtectStoredPassword(file);
    }
  });
  // Each save writes a key of its own. With one shared key the last save would hide the loss of
  // earlier ones; this way a missing number names the lost save.
  for (int i = 0; i < kSaves; ++i)
    EXPECT_EQ(UpdateSettingsFile(file, "TForm1", "Saved" + std::to_string(i) + "_Text=x\r\n"), "");
  // The file may be read only after both writers are done. The thread's last step is a scramble,
  // so no clear password may be left after the join.
  poll.join();
  const std::string stored = test::ReadFile(file);
  for (int i = 0; i < kSaves; ++i)
    EXPECT_NE(stored.find("Saved" + std::to_string(i) + "_Text=x\r\n"), std::string::npos) << "save " << i << " lost";
  EXPECT_EQ(stored.find("Clear-"), std::string::npos) << stored;
}

}  // namespace
}  // namespace zorv::faxgateway
