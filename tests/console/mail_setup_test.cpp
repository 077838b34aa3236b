// The E-mail and SMS tabs' connection tests against real servers on
// loopback, the account they choose, and the edits of those tabs.
#include <filesystem>

#include "console/delivery_setup/delivery_setup.h"
#include "console/delivery_setup/mail_connection_test.h"
#include "console_fixture.h"
#include "core/settings/settings_store_files.h"
#include "peers/file_server_peers.h"
#include "peers/smtp_peer.h"

namespace zorv::test {
namespace {

namespace fs = std::filesystem;

// Checks the connection tests of the mail and SMS tabs by filling in settings, calling the action
// behind a button and reading the last prompt, then asking a server run by the test what reached
// it. Other tests look only at the account or message chosen, without a connection, or at how a
// user's edit changes related settings. Values set with SettingOrigin::User stand for such edits,
// and those set without it just prepare the state. This text opens the prompt after a successful
// login.
constexpr const char* kConnected = "SMTP Server Found,\r\nConnection successful!\r\n\r\n";

class MailSetupTest : public ConsoleTest {
 protected:
  // The server's account and certificate in the settings, as an
  // administrator fills in the E-mail tab.
  void UseServer(int port, const std::string& password, const TestCertificate& cert) {
    Settings& s = settings();
    s.set(S::SMTPHost_Text, "127.0.0.1", SettingOrigin::User);
    s.setValue(S::SMTPPort_Value, port, SettingOrigin::User);
    s.set(S::SMTPUserID_Text, "mailer", SettingOrigin::User);
    s.set(S::SMTPPassword_Text, password, SettingOrigin::User);
    s.setChecked(S::SMTPSSLEnabled_Checked, true, SettingOrigin::User);
    // The peer's certificate is also given as the root, so the client has something to verify the
    // server against.
    s.set(S::SMTPSSLRootCertFile_Text, cert.Cert, SettingOrigin::User);
  }
  std::string LastPrompt() { return prompter().asked.empty() ? std::string() : prompter().asked.back().Text; }
  // At least one prompt must have been asked, as back on an empty vector is undefined; LastPrompt
  // covers that case itself.
  PromptKind LastKind() { return prompter().asked.back().Kind; }
};

TEST_F(MailSetupTest, TheTestLogsInOverTlsAndSendsOneMailOnlyWhenAllOfItWorks) {
  const TestCertificate cert = MakeTestCertificate(home_.path(), "server");
  ASSERT_TRUE(cert.Why.empty()) << cert.Why;
  SmtpPeerOptions options = TlsPeerOptions("starttls", cert);
  options.User = "mailer";
  options.Password = "Right-Pass-1";
  SmtpPeer server(options);
  ASSERT_TRUE(server.failure().empty()) << server.failure();

  // One server serves all cases, so the mail counts are running totals: the first case brings the
  // count to 1, and the other three must leave it there. Without a test address only the login is
  // tried, and the prompt asks for an address.
  const struct {
    const char* password;
    const char* testUser;
    PromptKind kind;
    std::string prompt;  // the whole text, or its start for a failure
    int mails;           // mails received after the case
  } cases[] = {
      {"Right-Pass-1", "a@example.com", PromptKind::Info,
       std::string(kConnected) + "E-Mail successfully sent to a@example.com", 1},
      {"Wrong-Pass", "a@example.com", PromptKind::Error, "Failed to Connect!\r\n(", 1},
      {"Right-Pass-1", "", PromptKind::Info,
       std::string(kConnected) + "Please try sending an e-mail message\r\nalso by entering an e-mail address "
                                 "in\r\nthe field to the left of the button!",
       1},
      {"Wrong-Pass", "", PromptKind::Error, "Failed to Connect!\r\n(", 1},
  };
  for (const auto& c : cases) {
    UseServer(server.port(), c.password, cert);
    settings().set(S::TestUser_Text, c.testUser, SettingOrigin::User);
    TestMailConnection(session());
    ASSERT_FALSE(prompter().asked.empty());
    EXPECT_EQ(LastKind(), c.kind) << c.password << " " << c.testUser;
    if (c.kind == PromptKind::Info) {
      EXPECT_EQ(LastPrompt(), c.prompt);
    } else {
      // The reason in brackets depends on the failure, so only the fixed start is compared.
      EXPECT_EQ(LastPrompt().rfind(c.prompt, 0), 0u) << LastPrompt();
    }
    // The server may record the mail slightly later than the client returns, so the test waits
    // before it compares the exact count.
    if (c.mails > 0) {
      ASSERT_TRUE(server.WaitForCount(c.mails));
    }
    EXPECT_EQ(server.Count(), c.mails) << c.password << " " << c.testUser;
  }
  const std::string mail = server.Message(1);
  EXPECT_NE(mail.find("Subject: Scrivane ZORV test connection message"), std::string::npos) << mail;
  EXPECT_NE(mail.find("Scrivane ZORV SMTP Server tested Ok!"), std::string::npos);
  EXPECT_NE(server.Envelope(1).find("to a@example.com"), std::string::npos);
  EXPECT_NE(server.Envelope(1).find("tls"), std::string::npos) << "the test mail went in clear";
  // A test mail leaves no copy behind.
  for (const auto& entry : fs::recursive_directory_iterator(home_.path()))
    EXPECT_NE(entry.path().extension(), ".eml") << entry.path();
}

TEST_F(MailSetupTest, ARefusedRecipientOrNoServerIsAFailureToConnect) {
  SmtpPeerOptions options;
  SmtpPeer server(options);
  ASSERT_TRUE(server.failure().empty()) << server.failure();
  Settings& s = settings();
  s.set(S::SMTPHost_Text, "127.0.0.1", SettingOrigin::User);
  s.setValue(S::SMTPPort_Value, server.port(), SettingOrigin::User);
  // Two addresses are no address: the server is asked for one recipient only.
  s.set(S::TestUser_Text, "a@example.com b@example.com", SettingOrigin::User);
  TestMailConnection(session());
  // The login part would work here, but a recipient that cannot be used turns the whole test into
  // a failure, and no mail arrives.
  EXPECT_EQ(LastPrompt().rfind("Failed to Connect!\r\n(", 0), 0u) << LastPrompt();
  EXPECT_EQ(server.Count(), 0);

  // Nothing listens on this port, so the connection itself fails, with the same opening words as a
  // refused recipient.
  const int port = FreeTcpPort();
  s.setValue(S::SMTPPort_Value, port, SettingOrigin::User);
  s.set(S::TestUser_Text, "a@example.com", SettingOrigin::User);
  TestMailConnection(session());
  EXPECT_EQ(LastKind(), PromptKind::Error);
  EXPECT_EQ(LastPrompt().rfind("Failed to Connect!\r\n(", 0), 0u) << LastPrompt();
}

TEST_F(MailSetupTest, PortFourSixtySixSpeaksTlsFromTheFirstByte) {
  const TestCertificate cert = MakeTestCertificate(home_.path(), "server");
  ASSERT_TRUE(cert.Why.empty()) << cert.Why;
  SmtpPeerOptions options = TlsPeerOptions("smtps", cert);
  options.User = "mailer";
  options.Password = "Right-Pass-1";
  // The port number is what selects TLS from the start, so a free port chosen by the system would
  // not do. Ports below 1024 often need extra rights, and then the test is skipped.
  SmtpPeer server(options, 466);
  if (!server.failure().empty()) GTEST_SKIP() << "port 466: " << server.failure();
  UseServer(466, "Right-Pass-1", cert);
  // With no address the test stops after the login, which is all that is compared here.
  settings().set(S::TestUser_Text, "", SettingOrigin::User);
  TestMailConnection(session());
  EXPECT_EQ(LastKind(), PromptKind::Info) << LastPrompt();
  UseServer(466, "Wrong-Pass", cert);
  TestMailConnection(session());
  EXPECT_EQ(LastKind(), PromptKind::Error) << "a login refused over TLS counts as a failure";
}

TEST_F(MailSetupTest, TheTestAccountFollowsTheSettingsAsAJobsMailDoes) {
  const std::string keyFile = home("client.pem");
  // The content is no key on purpose: the choice of account only needs the path, and the key file
  // must not change the outcome.
  WriteFile(keyFile, "not a key");
  // With a host given, SSL selects StartTls, no SSL gives Plain, and port 466 with SSL gives
  // ImplicitTls. With the host empty the fallback host is used and encrypted even though SSL is
  // off: port 25 turns into 587, 2525 is kept, and 466 again means ImplicitTls.
  const struct {
    const char* name;
    const char* host;
    int port;
    bool ssl;
    const char* key;
    bool smtp2;
    const char* fallback;
    std::string wantHost;
    int wantPort;
    SmtpProfile profile;
  } cases[] = {
      {"ssl without key file", "mail.example.org", 25, true, "", false, "", "mail.example.org", 25, SmtpProfile::StartTls},
      {"ssl with key file", "mail.example.org", 25, true, "KEY", false, "", "mail.example.org", 25,
       SmtpProfile::StartTls},
      {"no ssl", "mail.example.org", 2525, false, "", false, "", "mail.example.org", 2525, SmtpProfile::Plain},
      {"no ssl, SMTP 2.0", "mail.example.org", 25, false, "", true, "", "mail.example.org", 25, SmtpProfile::Plain},
      {"ssl on 466", "mail.example.org", 466, true, "", false, "", "mail.example.org", 466, SmtpProfile::ImplicitTls},
      {"fallback, 25 becomes 587", "", 25, false, "", false, "relay.example.net", "relay.example.net", 587,
       SmtpProfile::StartTls},
      {"fallback, 2525 stays", "", 2525, false, "", false, "relay.example.net", "relay.example.net", 2525,
       SmtpProfile::StartTls},
      {"fallback on 466", "", 466, false, "", false, "relay.example.net", "relay.example.net", 466,
       SmtpProfile::ImplicitTls},
  };
  Settings& s = settings();
  for (const auto& c : cases) {
    s.set(S::SMTPHost_Text, c.host);
    s.set(S::SMTPUserID_Text, "");
    s.set(S::SMTPPassword_Text, "");
    s.setValue(S::SMTPPort_Value, c.port);
    s.setChecked(S::SMTPSSLEnabled_Checked, c.ssl);
    // KEY marks the case that gets the path of the file, which is known only at run time.
    s.set(S::SMTPSSLKeyFile_Text, std::string(c.key) == "KEY" ? keyFile : "");
    s.setChecked(S::UseSMTP2_Checked, c.smtp2);
    s.set(S::SMTPFallbackHost_Text, c.fallback);
    const SmtpAccountChoice choice = TestSmtpAccount(rt(), session().job);
    EXPECT_EQ(choice.Account.Host, c.wantHost) << c.name;
    EXPECT_EQ(choice.Account.Port, c.wantPort) << c.name;
    EXPECT_EQ(choice.Account.Profile, c.profile) << c.name;
  }
  // The invoice brand's client host.
  rt().brand.BrandMode = BrandKind::Invoice;
  rt().brand.BrandSubMode = 1;
  s.set(S::BilvaneSMTPHost_Text, "invoices.example.com");
  const SmtpAccountChoice invoice = TestSmtpAccount(rt(), session().job);
  EXPECT_EQ(invoice.Account.Host, "invoices.example.com");
  EXPECT_EQ(invoice.Account.Port, 466);
  EXPECT_EQ(invoice.Account.Profile, SmtpProfile::ImplicitTls);
}

TEST_F(MailSetupTest, TheTestMailTakesTheCharacterSetOfJobMail) {
  // The charset is the table's name up to the blank, in lower case: ISO-8859-15 (Latin 9) gives
  // iso-8859-15.
  const std::pair<const char*, const char*> cases[] = {{"ISO-8859-1 (Latin 1)", "iso-8859-1"},
                                                       {"ISO-8859-15 (Latin 9)", "iso-8859-15"},
                                                       {"UTF-8 (utf-8)", "utf-8"}};
  for (const auto& [table, charset] : cases) {
    settings().set(S::CharacterTable_Text, table);
    // The blanks around the address must be gone in the message.
    settings().set(S::TestUser_Text, " a@example.com ");
    const MailMessage m = TestMailMessage(rt(), session().job);
    EXPECT_EQ(m.Charset, charset) << table;
    EXPECT_EQ(m.To, std::vector<std::string>{"a@example.com"});
    EXPECT_TRUE(m.Html);
  }
}

TEST_F(MailSetupTest, TheTestSmsGoesToTheGatewayOrByMail) {
  TempFolder gatewayFolder;
  SmsGatewayPeer gateway(gatewayFolder.path());
  ASSERT_TRUE(gateway.failure().empty()) << gateway.failure();
  SmtpPeer server{SmtpPeerOptions{}};
  ASSERT_TRUE(server.failure().empty()) << server.failure();
  Settings& s = settings();
  s.set(S::SMTPHost_Text, "127.0.0.1");
  s.setValue(S::SMTPPort_Value, server.port());
  // These number rules apply to the gateway: 0612345678 loses its area prefix 0 and gains + and
  // 31, which makes +31612345678.
  s.setChecked(S::ConvertPlusSMS_Checked, true);
  s.set(S::SMSCountryCode_Text, "31");
  s.set(S::SMSAreaPrefix_Text, "0");
  s.set(S::SMSInternationalAccess_Text, "00");
  s.set(S::SMSCountryCodePrefix_Text, "+");
  s.set(S::SMSStatusOK_Text, "OK");
  s.set(S::SMSTestMessageTo_Text, "0612345678", SettingOrigin::User);
  s.setLines(S::SMSTestMessageText_Lines, {"Hello there"}, SettingOrigin::User);
  const std::string url = "://127.0.0.1:" + std::to_string(gateway.port()) + "/send?to=%smsnumber%&text=%smstext%";

  // Requests and mails are running totals over the cases. The request answered with 500 still
  // counts, so the third case expects 3. The empty template makes no request at all and sends one
  // mail instead. The scheme is accepted in capitals too.
  const struct {
    std::string template_;
    int status;
    PromptKind kind;
    std::string prompt;  // whole text, or the start of an error
    int requests, mails;
  } cases[] = {
      {"http" + url, 200, PromptKind::Info, "SMS Message sent to 0612345678", 1, 0},
      {"HTTP" + url, 200, PromptKind::Info, "SMS Message sent to 0612345678", 2, 0},
      {"http" + url, 500, PromptKind::Error, "Error ", 3, 0},
      {"", 200, PromptKind::Info, "SMS Message sent to 0612345678", 3, 1},
  };
  for (const auto& c : cases) {
    s.set(S::SMShttp_Text, c.template_);
    gateway.Reply(c.status == 200 ? "OK" : "", c.status);
    SendTestSms(session());
    ASSERT_FALSE(prompter().asked.empty());
    EXPECT_EQ(LastKind(), c.kind) << c.template_;
    if (c.kind == PromptKind::Info) {
      EXPECT_EQ(LastPrompt(), c.prompt);
    } else {
      EXPECT_EQ(LastPrompt().rfind(c.prompt, 0), 0u) << LastPrompt();
      // The error text has a fixed start and a fixed end, with the varying reason between them.
      EXPECT_NE(LastPrompt().find("\r\nsending SMS message."), std::string::npos) << LastPrompt();
    }
    const std::string log = gateway.Log();
    std::size_t requests = 0;
    // Each request leaves one such line in the log, and the search goes on one character after
    // each hit until none is left.
    for (std::size_t at = log.find("LINE GET"); at != std::string::npos; at = log.find("LINE GET", at + 1)) ++requests;
    EXPECT_EQ(requests, static_cast<std::size_t>(c.requests)) << c.template_;
    if (c.mails) {
      ASSERT_TRUE(server.WaitForCount(c.mails));
    }
    EXPECT_EQ(server.Count(), c.mails) << c.template_;
  }
  // In the address the plus sign is escaped as %2b, and the blank in the text becomes a plus sign.
  EXPECT_NE(gateway.Log().find("to=%2b31612345678&text=Hello+there"), std::string::npos) << gateway.Log();
  // By mail the number goes out as it was typed, without the country code.
  EXPECT_NE(server.Envelope(1).find("to 0612345678@sms"), std::string::npos) << server.Envelope(1);
}

TEST_F(MailSetupTest, ChoosingAMethodClearsTheOthersOfItsSet) {
  Settings& s = settings();
  // Turning on one method as a user has to turn off its rival, and for MAPI also opens the
  // controls that belong to it.
  s.setChecked(S::UseMapiMail_Checked, true, SettingOrigin::User);
  EXPECT_FALSE(s.checked(S::UseSMTPMail_Checked));
  EXPECT_TRUE(session().view.MapiControlsEnabled);
  s.setChecked(S::UseSMTPMail_Checked, true, SettingOrigin::User);
  EXPECT_FALSE(s.checked(S::UseMapiMail_Checked));
  s.setChecked(S::UseSMS2_Checked, true, SettingOrigin::User);
  EXPECT_FALSE(s.checked(S::UseSMS1_Checked));

  // These four form one set. Each is chosen in turn, and after each choice exactly that one may be
  // on.
  const BoolSetting fax[] = {S::UseMSFax_Checked, S::UseZORVFax_Checked, S::UseActiveFax_Checked,
                             S::UseMailToFaxService_Checked};
  for (BoolSetting chosen : fax) {
    s.setChecked(chosen, true, SettingOrigin::User);
    // Settings are compared by name to find the chosen one among the four.
    for (BoolSetting other : fax) EXPECT_EQ(s.checked(other), other.name() == chosen.name()) << chosen.name();
  }
  // Edits made as a user leave something to store, so Apply must be offered.
  EXPECT_TRUE(session().view.ApplyEnabled);
}

TEST_F(MailSetupTest, TheAttachmentNotes) {
  const std::string noFields = "Note that there are no attachment fields";
  const std::string noTypes = "Note that no attachment";
  // PDF and TIF need no attachment field, while XML and XLS bring up a note if no field is marked.
  // TXT is tried with a marked field and stays silent. The case without a button stands for
  // releasing the last one that was down.
  const struct {
    std::vector<BoolSetting> down;
    bool attachFlag;
    std::vector<std::string> notes;
  } cases[] = {
      {{S::TIFBtn_Down}, false, {}},
      {{S::PDFBtn_Down}, false, {}},
      {{S::XMLBtn_Down}, false, {noFields}},
      {{S::TXTBtn_Down}, true, {}},
      {{S::XLSBtn_Down}, false, {noFields}},
      {{}, false, {noTypes}},
  };
  const BoolSetting all[] = {S::PDFBtn_Down, S::TIFBtn_Down, S::XLSBtn_Down, S::XLTBtn_Down,
                             S::TXTBtn_Down, S::XMLBtn_Down, S::MP3Btn_Down};
  for (const auto& c : cases) {
    // The starting state is set without a user's origin. PDF is down only in the case that
    // releases it, so that the click below is a real change each time.
    for (BoolSetting b : all) settings().setChecked(b, c.down.empty() && b.name() == S::PDFBtn_Down.name());
    rt().colours.Rows.assign(3, ColorRow{});
    // Only the third row carries the mark, so a look at the first row alone would not find it.
    rt().colours.Rows[2].Xml = c.attachFlag;
    // Emptied after the setup, so that only prompts raised by the click are counted.
    prompter().asked.clear();
    // The user's click on the button.
    if (c.down.empty()) settings().setChecked(S::PDFBtn_Down, false, SettingOrigin::User);
    else settings().setChecked(c.down.front(), true, SettingOrigin::User);
    ASSERT_EQ(prompter().asked.size(), c.notes.size());
    for (std::size_t i = 0; i < c.notes.size(); ++i)
      EXPECT_EQ(prompter().asked[i].Text.rfind(c.notes[i], 0), 0u) << prompter().asked[i].Text;
  }
}

TEST_F(MailSetupTest, TheFooterSwitchIsStoredAtOnce) {
  ToggleMailFooter(session());
  EXPECT_EQ(settings().text(S::EmailImage_Hint), "E-Mail settings NCP");
  // The file is read straight after the switch, with no Apply in between.
  EXPECT_NE(ReadFile(home("zorvdata/scrivanezorv.ini")).find("EmailImage_Hint=E-Mail settings NCP"),
            std::string::npos);
  // The change is on disk already, so Apply has nothing left to store.
  EXPECT_FALSE(session().view.ApplyEnabled);
  // A text that is neither of the two known ones switches to the plain one, not to the one ending
  // in NCP.
  settings().set(S::EmailImage_Hint, "anything else");
  ToggleMailFooter(session());
  EXPECT_EQ(settings().text(S::EmailImage_Hint), "E-Mail settings");
}

}  // namespace
}  // namespace zorv::test
