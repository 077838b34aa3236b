// Which account, port and TLS profile a mail goes out with, and the numbered
// .eml copies in the owner's folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/runtime.h"
#include "delivery/smtp_sender.h"
#include "test_support.h"

namespace zorv::test {
namespace {

// Checks what ChooseSmtpAccount makes of the settings, how NextEmlCopyName numbers the mail copies
// and what SendSmtpMessage turns down. The fixture is a bare Runtime on a temporary folder, with a
// host set so that the fallback account stays out unless a test clears it. NextEmlCopyName hands
// over its result in rt.job.TemporaryFileText and keeps its count in a file in the owner's folder.
class SmtpAccountTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rt.folders.ProgramFolder = home.path() + "/";
    rt.folders.DataRoot = home.path() + "/";
    rt.log.EchoLostRecordsToStderr = false;
    rt.settings.set(S::SMTPHost_Text, "mail.example.com");
    WriteFile(home.file("client.pem"), "cert and key");
  }
  // Declared before rt and so destroyed after it: the folder outlasts the runtime that uses it.
  TempFolder home;
  Runtime rt;
};

TEST_F(SmtpAccountTest, TheProfileFollowsTheSettingsAndThePort) {
  // With TLS on, ports 465 and 466 mean TLS from the first byte and 587 means STARTTLS. A key file
  // changes this for the first sender: without the secure mark it sends in clear, even with TLS
  // on. The second sender needs no mark.
  struct Case {
    const char* name;
    int port;
    bool ssl, useSmtp2, keyFile, secureMark;
    SmtpProfile profile;
  } cases[] = {
      {"no TLS asked", 25, false, false, false, false, SmtpProfile::Plain},
      {"TLS on 587", 587, true, false, false, false, SmtpProfile::StartTls},
      {"TLS on 465 is implicit", 465, true, false, false, false, SmtpProfile::ImplicitTls},
      {"TLS on 466 is implicit", 466, true, false, false, false, SmtpProfile::ImplicitTls},
      {"second sender without TLS", 587, false, true, false, false, SmtpProfile::Plain},
      {"key file, no mark: first sender in clear", 587, true, false, true, false, SmtpProfile::Plain},
      {"key file and mark", 587, true, false, true, true, SmtpProfile::StartTls},
      {"key file, second sender", 465, true, true, true, false, SmtpProfile::ImplicitTls},
  };
  for (const Case& c : cases) {
    // All four settings are written in each round, since the cases share one Runtime and would
    // otherwise inherit values.
    rt.settings.setValue(S::SMTPPort_Value, c.port);
    rt.settings.setChecked(S::SMTPSSLEnabled_Checked, c.ssl);
    rt.settings.setChecked(S::UseSMTP2_Checked, c.useSmtp2);
    rt.settings.set(S::SMTPSSLKeyFile_FileName, c.keyFile ? home.file("client.pem") : "");
    const SmtpAccountChoice choice = ChooseSmtpAccount(rt, c.secureMark, false);
    EXPECT_EQ(choice.Account.Profile, c.profile) << c.name;
    EXPECT_EQ(choice.Account.Port, c.port) << c.name;
    // The client certificate is filled in whenever a key file is set, even when the profile is
    // Plain.
    EXPECT_EQ(choice.Account.Tls.ClientCertFile, c.keyFile ? home.file("client.pem") : "") << c.name;
    EXPECT_TRUE(choice.Account.Tls.VerifyPeer) << c.name;
  }
}

TEST_F(SmtpAccountTest, TheFallbackAccountIsASettingNeverBuiltIn) {
  rt.settings.set(S::SMTPHost_Text, "");
  // With neither a host nor a fallback set, the account stays empty.
  SmtpAccountChoice choice = ChooseSmtpAccount(rt, false, false);
  EXPECT_FALSE(choice.FallbackInUse);
  EXPECT_EQ(choice.Account.Host, "");
  EXPECT_EQ(choice.Account.User, "");
  EXPECT_EQ(choice.Account.Password, "");

  rt.settings.set(S::SMTPFallbackHost_Text, "relay.example.net");
  rt.settings.set(S::SMTPFallbackUserID_Text, "relay-user");
  rt.settings.set(S::SMTPFallbackPassword_Text, "relay-pass");
  choice = ChooseSmtpAccount(rt, false, false);
  EXPECT_TRUE(choice.FallbackInUse);
  EXPECT_EQ(choice.Account.Host, "relay.example.net");
  EXPECT_EQ(choice.Account.User, "relay-user");
  EXPECT_EQ(choice.Account.Port, 587);  // 25 becomes the submission port
  EXPECT_EQ(choice.Account.Profile, SmtpProfile::StartTls);

  // The host is still empty here; a user ID alone is enough to keep the fallback out.
  rt.settings.set(S::SMTPUserID_Text, "own");  // an own account: no stand-in
  EXPECT_FALSE(ChooseSmtpAccount(rt, false, false).FallbackInUse);
}

TEST_F(SmtpAccountTest, VerificationIsOffOnlyBySetting) {
  rt.settings.setChecked(S::SMTPSSLNoVerify_Checked, true);
  EXPECT_FALSE(ChooseSmtpAccount(rt, false, false).Account.Tls.VerifyPeer);
}

TEST_F(SmtpAccountTest, EachCopyTakesTheNextNumber) {
  std::string error;
  // Having no owner is not an error: the call returns true and leaves the file name empty.
  ASSERT_TRUE(NextEmlCopyName(rt, error));  // no owner: no copy, no counter
  EXPECT_EQ(rt.job.TemporaryFileText, "");

  rt.job.identity.VariablesOwner = "Alice";
  // The owner is Alice, but the folder name is in lower case.
  const std::string folder = home.file("userdata/alice/Temporary Documents");
  for (int n = 1; n <= 2; ++n) {
    ASSERT_TRUE(NextEmlCopyName(rt, error)) << error;
    EXPECT_EQ(rt.job.TemporaryFileText, folder + "/" + std::to_string(n) + ".eml");
  }
  rt.settings.setChecked(S::ArchiveFiles_Checked, false);
  ASSERT_TRUE(NextEmlCopyName(rt, error));
  EXPECT_EQ(rt.job.TemporaryFileText, "");  // no copy kept, but the number is taken
  // The file holds the last number given out, not the next one: 1 and 2 went to copies, 3 was used
  // up without one.
  EXPECT_EQ(ReadFile(folder + "/emailcounter.txt"), "3");

  // Only the first line counts: 41 is read, the rest is ignored, and the next copy is 42.
  WriteFile(folder + "/emailcounter.txt", "41\r\nrest");
  rt.settings.setChecked(S::ArchiveFiles_Checked, true);
  ASSERT_TRUE(NextEmlCopyName(rt, error));
  EXPECT_EQ(rt.job.TemporaryFileText, folder + "/42.eml");
}

TEST(SmtpTransport, RefusesWhatCannotBeAHostOrHasNoRecipient) {
  // Errors come back as text. Each call breaks one rule: no host, then a host with user, password
  // and path in it, then a usable host with no recipient.
  SmtpAccount account;
  account.Host = "";
  EXPECT_EQ(SendSmtpMessage(account, "a@example.com", {"b@example.com"}, "x"), "No SMTP host");
  account.Host = "user:pw@evil.example/path";
  EXPECT_NE(SendSmtpMessage(account, "a@example.com", {"b@example.com"}, "x").find("Invalid SMTP host"),
            std::string::npos);
  account.Host = "127.0.0.1";
  EXPECT_EQ(SendSmtpMessage(account, "a@example.com", {}, "x"), "No recipient");
}

}  // namespace
}  // namespace zorv::test
