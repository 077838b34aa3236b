// Which account, port and TLS profile a mail goes out with, and the numbered
// .eml copies in the owner's folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/runtime.h"
#include "delivery/mail/invoice_mail_presets.h"
#include "delivery/mail/smtp_sender.h"
#include "peers/smtp_peer.h"
#include "test_support.h"

namespace zorv::test {
namespace {

// Starts with a mail host set, so that neither the fallback nor an empty host comes into play
// unless a test asks for it. The folder is declared before the runtime and so is removed after it.
class SmtpAccountTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rt.folders.ProgramFolder = home.path() + "/";
    rt.folders.DataRoot = home.path() + "/";
    rt.log.EchoLostRecordsToStderr = false;
    rt.settings.set(S::SMTPHost_Text, "mail.example.com");
    // The file has to exist, because a client certificate is only taken over when its file is
    // found.
    WriteFile(home.file("client.pem"), "cert and key");
  }
  TempFolder home;
  Runtime rt;
};

TEST_F(SmtpAccountTest, TheProfileFollowsTheSettingsAndThePort) {
  // TLS has to be asked for by the setting or the result is Plain. Ports 465 and 466 then mean TLS
  // from the first byte, and 587 means STARTTLS. With a key file the first sender also needs the
  // secure mark, while the second sender does not.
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
    // All cases share one runtime, so each round writes every setting again, including the empty
    // key file name; otherwise the file from one case would decide the next.
    rt.settings.setValue(S::SMTPPort_Value, c.port);
    rt.settings.setChecked(S::SMTPSSLEnabled_Checked, c.ssl);
    rt.settings.setChecked(S::UseSMTP2_Checked, c.useSmtp2);
    rt.settings.set(S::SMTPSSLKeyFile_FileName, c.keyFile ? home.file("client.pem") : "");
    const SmtpAccountChoice choice = ChooseSmtpAccount(rt, rt.job, c.secureMark, false);
    EXPECT_EQ(choice.Account.Profile, c.profile) << c.name;
    EXPECT_EQ(choice.Account.Port, c.port) << c.name;
    // The certificate is carried along even where the profile is Plain.
    EXPECT_EQ(choice.Account.Tls.ClientCertFile, c.keyFile ? home.file("client.pem") : "") << c.name;
    EXPECT_TRUE(choice.Account.Tls.VerifyPeer) << c.name;
  }
}

TEST_F(SmtpAccountTest, TheFallbackAccountIsASettingNeverBuiltIn) {
  // With neither a host nor a fallback set, the account stays empty; no built-in server steps in.
  rt.settings.set(S::SMTPHost_Text, "");
  SmtpAccountChoice choice = ChooseSmtpAccount(rt, rt.job, false, false);
  EXPECT_FALSE(choice.FallbackInUse);
  EXPECT_EQ(choice.Account.Host, "");
  EXPECT_EQ(choice.Account.User, "");
  EXPECT_EQ(choice.Account.Password, "");

  rt.settings.set(S::SMTPFallbackHost_Text, "relay.example.net");
  rt.settings.set(S::SMTPFallbackUserID_Text, "relay-user");
  rt.settings.set(S::SMTPFallbackPassword_Text, "relay-pass");
  choice = ChooseSmtpAccount(rt, rt.job, false, false);
  // The fallback brings its own user, port and STARTTLS, although the TLS setting was not switched
  // on here.
  EXPECT_TRUE(choice.FallbackInUse);
  EXPECT_EQ(choice.Account.Host, "relay.example.net");
  EXPECT_EQ(choice.Account.User, "relay-user");
  EXPECT_EQ(choice.Account.Port, 587);  // 25 becomes the submission port
  EXPECT_EQ(choice.Account.Profile, SmtpProfile::StartTls);

  rt.settings.set(S::SMTPUserID_Text, "own");  // an own account: no stand-in
  // The user name alone is enough to rule out the fallback, even though the host is still empty.
  EXPECT_FALSE(ChooseSmtpAccount(rt, rt.job, false, false).FallbackInUse);
}

TEST_F(SmtpAccountTest, VerificationIsOffOnlyBySetting) {
  // Checking the server's certificate is the default, as the profile cases above show; this
  // setting is what turns it off.
  rt.settings.setChecked(S::SMTPSSLNoVerify_Checked, true);
  EXPECT_FALSE(ChooseSmtpAccount(rt, rt.job, false, false).Account.Tls.VerifyPeer);
}

TEST_F(SmtpAccountTest, CertificateFileNamesTakeTheSendersValuesButNotForTheAlert) {
  JobIdentity& id = rt.job.identity;
  id.UserName = id.VariablesOwner = id.JobOwnerLower = "alice";
  // Only the expanded name exists on disk. A lookup of "%username%.pem" therefore finds nothing,
  // which is what separates the two calls below.
  WriteFile(home.file("alice.pem"), "alice's certificate and key");
  rt.settings.setChecked(S::SMTPSSLEnabled_Checked, true);
  rt.settings.set(S::SMTPSSLKeyFile_FileName, home.file("%username%.pem"));
  rt.settings.set(S::SMTPSSLRootCertFile_Text, home.file("ca-%username%.crt"));
  rt.settings.set(S::SMTPSSLServerCertFile_Text, home.file("server-%username%.crt"));

  // The third argument is the secure mark. It is needed here because a key file without it would
  // send the first sender's mail in clear.
  const SmtpAccount mail = ChooseSmtpAccount(rt, rt.job, true, false).Account;
  EXPECT_EQ(mail.Tls.ClientCertFile, home.file("alice.pem"));
  // Neither this file nor the server certificate below exists, yet both names are passed on; only
  // the client certificate depends on its file being there.
  EXPECT_EQ(mail.Tls.CaFile, home.file("ca-alice.crt"));
  EXPECT_EQ(mail.Tls.TrustedServerCertFile, home.file("server-alice.crt"));
  EXPECT_EQ(mail.Profile, SmtpProfile::StartTls) << "the expanded key file exists";

  // The last argument asks for the alert's account, for which the placeholders are left as they
  // are.
  const SmtpAccount alert = ChooseSmtpAccount(rt, rt.job, false, true).Account;
  EXPECT_EQ(alert.Tls.ClientCertFile, "");
  EXPECT_EQ(alert.Tls.CaFile, home.file("ca-%username%.crt")) << "the setting as it stands";
  EXPECT_EQ(alert.Profile, SmtpProfile::Plain) << "no key file under the unexpanded name";
}

TEST_F(SmtpAccountTest, TheInvoiceBrandsAccountsAreSettingsAndTheTestFile) {
  rt.brand.BrandMode = BrandKind::Invoice;
  rt.settings.set(S::BilvaneSMTPHost_Text, "mail.client.example");
  // Only the second brand uses this port; the first goes to 466 whatever is set here.
  rt.settings.setValue(S::BilvaneSMTPPort_Value, 2525);
  rt.settings.set(S::BilvaneSMTPUserID_Text, "client");
  rt.settings.set(S::BilvaneSMTPPassword_Text, "client-pw");
  rt.settings.set(S::BilvaneTestSMTPHost_Text, "test.client.example");
  rt.settings.set(S::BilvaneTestSMTPUserID_Text, "tester");
  rt.settings.set(S::BilvaneTestSMTPPassword_Text, "tester-pw");
  rt.settings.set(S::BilvaneMailTo_Text, "invoices@client.example");
  rt.settings.set(S::BilvaneTestMailTo_Text, "test@client.example");
  // The test file holds four lines: address, user, password and host, ended by LF or CR LF. It
  // counts only for the second brand in test mode, and a password such as "dev pw" keeps its
  // space. With "short.host" as the fourth line, the host comes from the test settings while the
  // other three lines still apply.
  struct Case {
    const char* name;
    int subMode;
    bool testMode;
    const char* testFile;  // nullptr: none
    const char *host, *user, *password;
    int port;
    SmtpProfile profile;
    const char* to;
  } cases[] = {
      {"first brand: implicit TLS on 466", 1, false, nullptr, "mail.client.example", "client", "client-pw", 466,
       SmtpProfile::ImplicitTls, "invoices@client.example"},
      {"first brand has no test account", 1, true, "x@example.com\nu\np\ndev-host.example.com\n",
       "mail.client.example", "client", "client-pw", 466, SmtpProfile::ImplicitTls, "invoices@client.example"},
      {"second brand", 2, false, nullptr, "mail.client.example", "client", "client-pw", 2525,
       SmtpProfile::StartTlsWhenOffered, "invoices@client.example"},
      {"second brand, test settings", 2, true, nullptr, "test.client.example", "tester", "tester-pw", 2525,
       SmtpProfile::StartTlsWhenOffered, "test@client.example"},
      {"second brand, test file", 2, true, "dev@example.com\r\ndev-user\r\ndev pw\r\ndev-host.example.com\r\n",
       "dev-host.example.com", "dev-user", "dev pw", 2525, SmtpProfile::StartTlsWhenOffered, "dev@example.com"},
      {"a short host line is no host", 2, true, "dev@example.com\ndev-user\ndev pw\nshort.host\n",
       "test.client.example", "dev-user", "dev pw", 2525, SmtpProfile::StartTlsWhenOffered, "dev@example.com"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rt.brand.BrandSubMode = c.subMode;
    rt.settings.setChecked(S::BilvaneTestMode_Checked, c.testMode);
    // A file left by an earlier case would otherwise replace the values of "second brand, test
    // settings", which expects none. Removing a file that is not there is no error.
    std::filesystem::remove(home.file("dev.txt"));
    if (c.testFile) WriteFile(home.file("dev.txt"), c.testFile);
    const SmtpAccount a = ChooseSmtpAccount(rt, rt.job, false, false).Account;
    EXPECT_EQ(a.Host, c.host);
    EXPECT_EQ(a.User, c.user);
    EXPECT_EQ(a.Password, c.password);
    EXPECT_EQ(a.Port, c.port);
    EXPECT_EQ(a.Profile, c.profile);
    // The recipient is read through a different function than the account, so this also checks
    // that both follow the same test mode and file.
    EXPECT_EQ(InvoiceMailPresetOf(rt).To, c.to);
  }
  // Without a host of its own the installation's account serves.
  rt.settings.setChecked(S::BilvaneTestMode_Checked, false);
  // The runtime still has the second brand from the last case, so this shows the change back to
  // the general host within the invoice brand.
  rt.settings.set(S::BilvaneSMTPHost_Text, "");
  EXPECT_EQ(ChooseSmtpAccount(rt, rt.job, false, false).Account.Host, "mail.example.com");
}

TEST_F(SmtpAccountTest, EachCopyTakesTheNextNumber) {
  std::string copy;
  ASSERT_FALSE(NextEmlCopyName(rt, rt.job, copy).failed());  // no owner: no copy, no counter
  EXPECT_EQ(copy, "");

  rt.job.identity.VariablesOwner = "Alice";
  // The owner "Alice" gets a folder in lower case.
  const std::string folder = home.file("userdata/alice/Temporary Documents");
  // The test never creates the .eml files, so the rising numbers must come from the stored counter
  // and not from a look at the folder.
  for (int n = 1; n <= 2; ++n) {
    const Outcome named = NextEmlCopyName(rt, rt.job, copy);
    ASSERT_FALSE(named.failed()) << named.Failure;
    EXPECT_EQ(copy, folder + "/" + std::to_string(n) + ".eml");
  }
  rt.settings.setChecked(S::ArchiveFiles_Checked, false);
  ASSERT_FALSE(NextEmlCopyName(rt, rt.job, copy).failed());
  EXPECT_EQ(copy, "");  // no copy kept, but the number is taken
  // The counter holds the last number taken: two copies and the one that was not kept make 3.
  EXPECT_EQ(ReadFile(folder + "/emailcounter.txt"), "3");

  // Only the number at the start counts: 41 leads to 42, and the text on the next line is ignored.
  WriteFile(folder + "/emailcounter.txt", "41\r\nrest");
  rt.settings.setChecked(S::ArchiveFiles_Checked, true);
  ASSERT_FALSE(NextEmlCopyName(rt, rt.job, copy).failed());
  EXPECT_EQ(copy, folder + "/42.eml");
}

TEST(SmtpTransport, RefusesWhatCannotBeAHostOrHasNoRecipient) {
  // These refusals need no server. SendSmtpMessage() answers with the reason as text, and an empty
  // text means success.
  SmtpAccount account;
  account.Host = "";
  EXPECT_EQ(SendSmtpMessage(account, "a@example.com", {"b@example.com"}, "x"), "No SMTP host");
  // A host may not carry a login or a path. The check looks for the start of the reason only, as
  // the rest of the text is not fixed here.
  account.Host = "user:pw@evil.example/path";
  EXPECT_NE(SendSmtpMessage(account, "a@example.com", {"b@example.com"}, "x").find("Invalid SMTP host"),
            std::string::npos);
  account.Host = "127.0.0.1";
  EXPECT_EQ(SendSmtpMessage(account, "a@example.com", {}, "x"), "No recipient");
}

// The fax gateway's mail and the administrator's alerts go out through the
// same transport as the job's mail, with their own profiles.
TEST(SmtpTransport, APlainOnlyServerTakesTheLoginInEveryProfileThatMaySpeakInClear) {
  SmtpPeerOptions options;
  options.User = "faxuser";
  options.Password = "Gw-Secret-9";
  // The server offers PLAIN as its only login method, so the client has no other to fall back on.
  options.Mechanisms = "PLAIN";
  SmtpPeer server(options);
  ASSERT_TRUE(server.failure().empty()) << server.failure();
  SmtpAccount account;
  account.Host = "127.0.0.1";
  // The port is taken from the running server, so the test needs no fixed one to be free.
  account.Port = server.port();
  account.User = "faxuser";
  account.Password = "Gw-Secret-9";
  int sent = 0;
  // Only these two profiles may go on without TLS. StartTlsWhenOffered has to carry on in clear
  // when the server does not offer it.
  for (SmtpProfile profile : {SmtpProfile::Plain, SmtpProfile::StartTlsWhenOffered}) {
    account.Profile = profile;
    EXPECT_EQ(SendSmtpMessage(account, "fax@example.com", {"bob@example.com"}, "Subject: t\r\n\r\nx\r\n"), "");
    // One server serves both rounds and its count goes on, so the first round waits for message 1
    // and the second for message 2. The same number then picks the envelope.
    ASSERT_TRUE(server.WaitForCount(++sent));
    EXPECT_EQ(server.Envelope(sent), "from fax@example.com\nto bob@example.com\n");
  }
}

}  // namespace
}  // namespace zorv::test
