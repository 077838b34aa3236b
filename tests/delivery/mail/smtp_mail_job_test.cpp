// One mail job against a real SMTP server on loopback: what document text
// can and cannot do to the message, the tries, and the rows.
#include <gtest/gtest.h>

#include "core/log/job_log.h"
#include "delivery/mail/admin_notification.h"
#include "delivery/mail/mail_request.h"
#include "delivery/mail/smtp_mail_job.h"
#include "mail_job_fixture.h"

namespace zorv::test {
namespace {

class SmtpMailJobTest : public MailJobTest {
 protected:
  void SetUp() override {
    MailJobTest::SetUp();
    UseSink();
    WriteFile(home.file("doc.pdf"), "%PDF-1.4\n% stand-in\n%%EOF\n");
  }

  MailRequest Mail(const std::string& to, const std::string& subject = "Invoice") const {
    MailRequest mail;
    mail.Overrule = "NO OVERRULE";
    mail.PdfFile = home.file("doc.pdf");
    mail.Recipients = to;
    mail.Cc = "NO CC";
    mail.Bcc = "NO BCC";
    mail.Subject = subject;
    return mail;
  }
};

TEST_F(SmtpMailJobTest, DocumentTextStaysInItsPlace) {
  ASSERT_TRUE(SendMailViaSmtp(rt, record, Mail("bob@example.com", "Hi\r\nBcc: eve@example.org\tx")));
  EXPECT_EQ(Envelope(1), "from alice@example.com\nto bob@example.com\n");
  const ParsedMail mail = Received(1);
  EXPECT_EQ(mail.Count("Bcc"), 0);
  EXPECT_EQ(mail.Count("Subject"), 1);
  EXPECT_NE(mail.Header("Subject").find("Bcc: eve@example.org"), std::string::npos);
  const auto rows = Rows("52");
  ASSERT_EQ(rows.size(), 1u) << LogText();
  EXPECT_EQ(Field(rows[0], 6).find('\t'), std::string::npos);
  EXPECT_EQ(Field(rows[0], 8), "Sent to E-Mail client") << "the subject shifted no column";
  EXPECT_EQ(Field(rows[0], 9), "pc1");
}

TEST_F(SmtpMailJobTest, ATextThatIsNotAddressesOnlyIsRefusedWhole) {
  struct Case {
    const char *to, *cc;
    const char* envelope;  // nullptr: nothing is sent
    const char* sentTo;    // what row 52 names
    std::vector<std::string> refused;
  } cases[] = {
      {"carol@example.com>\r\nBcc: evil@example.net", "NO CC", nullptr, nullptr,
       {"carol@example.com>\r\nBcc: evil@example.net"}},
      {"bob@example.com nonsense", "NO CC", nullptr, nullptr, {"bob@example.com nonsense"}},
      {"bob@example.com; <evil@example.net>", "NO CC", "to bob@example.com\n", "bob@example.com",
       {"<evil@example.net>"}},
      {"bob@example.com", "carol@example.com\nevil@example.net; dave@example.com",
       "to bob@example.com\nto dave@example.com\n", "bob@example.com CC: dave@example.com",
       {"carol@example.com\nevil@example.net"}},
      {"bob@example.com carol@example.com,dave@example.com", "NO CC",
       "to bob@example.com\nto carol@example.com\nto dave@example.com\n",
       "bob@example.com;carol@example.com;dave@example.com", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to);
    const int sent = Sink().Count();
    const std::size_t rows52 = Rows("52").size(), rows84 = Rows("84").size();
    MailRequest mail = Mail(c.to);
    mail.Cc = c.cc;
    EXPECT_TRUE(SendMailViaSmtp(rt, record, mail)) << "a refused text is not handed over to the desktop client";
    const auto rows = Rows("84");
    ASSERT_EQ(rows.size(), rows84 + c.refused.size()) << LogText();
    for (std::size_t i = 0; i < c.refused.size(); ++i) {
      const std::string info = Field(rows[rows84 + i], 4);
      EXPECT_NE(info.find("Not one well-formed e-mail address"), std::string::npos) << info;
      EXPECT_TRUE(info.ends_with(LogField(c.refused[i]))) << info;
    }
    if (!c.envelope) {
      EXPECT_EQ(Rows("52").size(), rows52);
      EXPECT_EQ(Sink().Count(), sent) << Sink().Envelope(Sink().Count());
      continue;
    }
    ASSERT_TRUE(Sink().WaitForCount(sent + 1));
    EXPECT_EQ(Sink().Envelope(sent + 1), "from alice@example.com\n" + std::string(c.envelope));
    ASSERT_EQ(Rows("52").size(), rows52 + 1);
    EXPECT_EQ(Field(Rows("52").back(), 4), c.sentTo);
  }
}

TEST_F(SmtpMailJobTest, CopiesAndOverrules) {
  MailRequest mail = Mail("bob@example.com");
  mail.Cc = "carol@example.com; nobody";
  mail.Bcc = "alice";
  ASSERT_TRUE(SendMailViaSmtp(rt, record, mail));
  EXPECT_EQ(Envelope(1),
            "from alice@example.com\nto bob@example.com\nto carol@example.com\nto alice@example.com\n");
  EXPECT_EQ(Field(Rows("52").back(), 4), "bob@example.com CC: carol@example.com BCC: alice@example.com");

  // An overrule address stands in for To, every CC and every BCC.
  rt.settings.set(S::EMailOverrule_Text, "boss@example.com");
  mail.Overrule = "boss@example.com";
  ASSERT_TRUE(SendMailViaSmtp(rt, record, mail));
  EXPECT_EQ(Envelope(2), "from alice@example.com\nto boss@example.com\nto boss@example.com\nto boss@example.com\n");
}

TEST_F(SmtpMailJobTest, FiveTriesThenRow84) {
  rt.settings.setValue(S::SMTPPort_Value, FreeTcpPort());
  EXPECT_FALSE(SendMailViaSmtp(rt, record, Mail("bob@example.com")));
  const auto rows = Rows("84");
  ASSERT_EQ(rows.size(), 1u) << LogText();
  EXPECT_TRUE(StartsWith(Field(rows[0], 4), "Error  \"")) << rows[0];
  EXPECT_TRUE(Field(rows[0], 4).ends_with("\" Sending mail to: bob@example.com")) << rows[0];
  EXPECT_EQ(Field(rows[0], 8), "Failed");
  int tries = 0;
  std::string log = LogText();
  while (!log.empty()) {
    const std::string line = SplitFirst(log, "\n");
    tries += StartsWith(line, "2") && line.find("Connecting to 127.0.0.1") != std::string::npos;
  }
  EXPECT_EQ(tries, 5);
  EXPECT_TRUE(Rows("52").empty());
}

TEST_F(SmtpMailJobTest, LogsInWithAMechanismTheServerOffers) {
  struct Case {
    const char* mechanisms;
    const char* password;
    const char* refusal;  // nullptr: the mail goes out; else what row 84 says
  } cases[] = {
      {"PLAIN", "Pw-7 secret", nullptr},
      {"LOGIN", "Pw-7 secret", nullptr},
      {"LOGIN PLAIN", "Pw-7 secret", nullptr},
      {"PLAIN", "wrong", "535 5.7.8 Authentication credentials invalid"},
      {"XTEST", "Pw-7 secret", "no known authentication mechanism among AUTH XTEST"},
  };
  rt.settings.set(S::SMTPUserID_Text, "mailer");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mechanisms + std::string(" with ") + c.password);
    SmtpPeerOptions options;
    options.User = "mailer";
    options.Password = "Pw-7 secret";
    options.Mechanisms = c.mechanisms;
    SmtpPeer server(options);
    ASSERT_TRUE(server.failure().empty()) << server.failure();
    rt.settings.setValue(S::SMTPPort_Value, server.port());
    rt.settings.set(S::SMTPPassword_Text, c.password);
    const std::size_t failures = Rows("84").size();
    EXPECT_EQ(SendMailViaSmtp(rt, record, Mail("bob@example.com")), c.refusal == nullptr);
    if (!c.refusal) {
      ASSERT_TRUE(server.WaitForCount(1));
      EXPECT_EQ(server.Envelope(1), "from alice@example.com\nto bob@example.com\n");
      EXPECT_EQ(Rows("84").size(), failures) << LogText();
      continue;
    }
    EXPECT_EQ(server.Count(), 0);
    const auto rows = Rows("84");
    ASSERT_EQ(rows.size(), failures + 1) << LogText();
    EXPECT_NE(Field(rows.back(), 4).find(c.refusal), std::string::npos) << rows.back();
    EXPECT_EQ(LogText().find("Pw-7"), std::string::npos) << "the password is never logged";
  }
}

TEST_F(SmtpMailJobTest, ShortMessagesNeverFailTheMail) {
  // Through the HTTP gateway: the gateway is not part of this build yet,
  // so the SMS fails once and is logged, and the pass goes on.
  rt.settings.set(S::SMShttp_Text, "http://127.0.0.1:1/send?to=%smsnumber%");
  rt.settings.setLines(S::SMSText_Lines, {"Ready"});
  EXPECT_TRUE(SendMailViaSmtp(rt, record, Mail("0612345678@sms")));
  const auto rows = Rows("84");
  ASSERT_EQ(rows.size(), 1u) << LogText();
  EXPECT_TRUE(Field(rows[0], 4).ends_with("Sending SMS/Voice to: 0612345678")) << rows[0];
  EXPECT_EQ(Field(rows[0], 6), "Invoice (Ready)");
  EXPECT_EQ(LogText().find("Connecting to"), std::string::npos) << "no mail server was tried";
  EXPECT_EQ(Sink().Count(), before);
}

TEST_F(SmtpMailJobTest, InvoiceBrandPresets) {
  rt.brand.BrandMode = BrandKind::Invoice;
  rt.brand.BrandSubMode = 1;
  // The customer's values stand in captured slots, all empty.
  rt.job.VariableDefinitions.resize(200);
  rt.job.CapturedVariables.resize(202);
  rt.settings.set(S::BilvaneMailSubject1_Text, "{%1%}{%2%}{%3%}{%4%}{%5%}");
  ASSERT_TRUE(SendMailViaSmtp(rt, record, Mail("bob@example.com", "ignored")));
  EXPECT_EQ(Received(1).Header("Subject"), "Admin") << "no customer information";

  // The second brand mails the invoice's data and image under "Document",
  // never the PDF.
  rt.brand.BrandSubMode = 2;
  rt.settings.set(S::BilvaneMailSubject2_Text, "Invoice for %username%");
  WriteFile(home.file("doc.xml"), "<Invoice/>");
  WriteFile(home.file("doc.tif"), "II*\0 image");
  ASSERT_TRUE(SendMailViaSmtp(rt, record, Mail("bob@example.com", "ignored")));
  const ParsedMail mail = Received(2);
  EXPECT_EQ(mail.Header("Subject"), "Invoice for alice");
  ASSERT_EQ(mail.Parts.size(), 3u);
  EXPECT_EQ(mail.Parts[1].FileName, "Document.xml");
  EXPECT_EQ(mail.Parts[2].FileName, "Document.tif");
}

TEST_F(SmtpMailJobTest, TheSecondInvoiceBrandMailsItsClientInTheVendorsName) {
  rt.brand.BrandMode = BrandKind::Invoice;
  rt.brand.BrandSubMode = 2;
  rt.settings.set(S::BilvaneMailTo_Text, "invoices@client.example");
  rt.settings.set(S::BilvaneVendorEmail_Text, "billing@vendor.example");
  rt.settings.set(S::BilvaneVendorContactName_Text, "Vera Vendor");
  std::vector<VariableDefinition>& definitions = rt.job.VariableDefinitions;
  definitions.resize(200);
  rt.job.CapturedVariables.resize(202);
  const char* names[] = {"InvoiceNumber", "CustomerCompanyName", "CustomerAddress"};
  const char* values[] = {"INV-17", "", "Main Street 1\r\nTown"};
  for (int n = 1; n <= 3; ++n) {
    definitions[n].Name = names[n - 1];
    rt.job.CapturedVariables[n] = values[n - 1];
  }
  WriteFile(home.file("doc.xml"), "<Invoice/>");
  ASSERT_TRUE(SendMailViaSmtp(rt, record, Mail("bob@example.com")));
  EXPECT_EQ(Envelope(), "from billing@vendor.example\nto invoices@client.example\n");
  const ParsedMail mail = Received();
  EXPECT_EQ(mail.FromName, "Vera Vendor");
  EXPECT_EQ(mail.Header("To"), "invoices@client.example");
  EXPECT_NE(LogText().find(" - E-Mail successfully sent to Invoice: INV-17 - Main Street 1\r\n"), std::string::npos)
      << "no company: the first line of the address\n"
      << LogText();
}

TEST_F(SmtpMailJobTest, AlertMailsKeepACopyWithoutTakingTheJobsOwn) {
  const std::string copies = home.file("userdata/alice/Temporary Documents/");
  record.MailCopy = copies + "7.eml";
  SendAdminNotification(rt, rt.job, "admin@example.com", "<table><tr><td>row</td></tr></table>", RecordError);
  const ParsedMail mail = Received();
  EXPECT_EQ(mail.Header("Subject"), "Scrivane ZORV - Error Message");
  const std::string alertCopy = ReadFile(copies + "1.eml");
  EXPECT_EQ(alertCopy, Sink().Message(before + 1));
  EXPECT_EQ(record.MailCopy, copies + "7.eml");

  // The job's next record mail takes the next copy, and its row names that
  // one, never the alert's.
  const std::size_t rows52 = Rows("52").size();
  ASSERT_TRUE(SendMailViaSmtp(rt, record, Mail("bob@example.com")));
  EXPECT_EQ(Received(2).Header("Subject"), "Invoice");
  EXPECT_EQ(record.MailCopy, copies + "2.eml");
  EXPECT_EQ(ReadFile(copies + "2.eml"), Sink().Message(before + 2));
  EXPECT_EQ(ReadFile(copies + "1.eml"), alertCopy) << "the alert's copy stays as it was";
  const auto rows = Rows("52");
  ASSERT_EQ(rows.size(), rows52 + 1) << LogText();
  EXPECT_EQ(Field(rows.back(), 10), copies + "2.eml");

  // A server that cannot be reached costs no copy number.
  rt.settings.setValue(S::SMTPPort_Value, FreeTcpPort());
  SendAdminNotification(rt, rt.job, "admin@example.com", "<table/>", RecordWarning);
  EXPECT_EQ(ReadFile(copies + "emailcounter.txt"), "2");
}

}  // namespace
}  // namespace zorv::test
