// Mail to an address marked for signing, through the whole mail job against
// a real SMTP server on loopback: the signing service (a copying script)
// signs, or the mail returns to its sender with the report.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "common/process_runner.h"
#include "common/text_helpers.h"
#include "core/core_fixture.h"
#include "core/users_table.h"
#include "delivery/delivery_services.h"
#include "peers/mail_parser.h"
#include "peers/smtp_peer.h"

namespace zorv::test {
namespace {

namespace fs = std::filesystem;

// Sends one mail per test with SendMailViaSmtp and reads back what the SMTP peer took in. SetUp
// points the runtime at that peer and at the exchange folders in and out; a signed PDF has to come
// back through out before it can be mailed. The peer is shared by the whole suite and goes on
// counting, so a test notes the count in before and then looks at message before + 1. The outcome
// is read from the envelope, the parsed parts and the log rows.
class SignedMailTest : public CoreTest {
 protected:
  static std::unique_ptr<SmtpPeer> sink;
  static void SetUpTestSuite() {
    // The null check keeps a second call from replacing a peer that is already running.
    if (!sink) sink = std::make_unique<SmtpPeer>();
  }
  static void TearDownTestSuite() { sink.reset(); }

  void SetUp() override {
    // A fatal failure in SetUp makes gtest skip the test body, so no mail is sent when the peer
    // did not start.
    ASSERT_TRUE(sink->failure().empty()) << sink->failure();
    // The mail address is the seventh tab-separated field in both rows, hence the runs of tabs.
    // The row says ALICE and LoadUsers asks for alice, so the lookup ignores case.
    WriteFile(home.file("zorvdata/scrivanezorvusers.txt"),
              "DEFAULT USER\tEveryone\t\t\t\t\toffice@example.org\r\n"
              "ALICE\tAlice Smith\tAcme\t\t\t\talice@example.com\r\n");
    JobIdentity& id = rt.job.identity;
    id.UserName = id.VariablesOwner = id.JobOwnerLower = "alice";
    id.JobPort = "ZorvThread01";
    id.MachineName = "pc1";
    rt.job.CurrentLanguage = "EN";
    rt.job.DocumentPageCount = 1;
    rt.job.folders.PortTempFolder = home.file("port");
    fs::create_directories(home.file("port"));
    fs::create_directories(home.file("in"));
    fs::create_directories(home.file("out"));
    ASSERT_TRUE(LoadUsers(rt, "alice").Failure.empty());
    rt.settings.set(S::SMTPHost_Text, "127.0.0.1");
    rt.settings.setValue(S::SMTPPort_Value, sink->port());
    rt.settings.setValue(S::LogLevel_Value, 5);
    rt.settings.set(S::SigningInput_Text, home.file("in"));
    rt.settings.set(S::SigningOutput_Text, home.file("out"));
    rt.MailRetryPause = std::chrono::milliseconds(10);
    WriteFile(home.file("port/doc.pdf"), "%PDF-1.4\n% the job's document\n%%EOF\n");
    // Taken last, so that before + 1 is the first mail of this test, whatever earlier tests sent.
    before = sink->Count();
  }

  MailRequest Mail() const {
    MailRequest mail;
    mail.Overrule = "NO OVERRULE";
    mail.PdfFile = home.file("port/doc.pdf");
    mail.AttachmentDisplayName = "Invoice";
    mail.Recipients = "bob@example.com$SIG$";
    mail.Cc = "carol@example.com";
    mail.Bcc = "dave@example.com";
    mail.Subject = "Invoice 42";
    return mail;
  }
  ParsedMail Received() const {
    // EXPECT and not ASSERT, because gtest's fatal assertions need a function that returns void.
    EXPECT_TRUE(sink->WaitForCount(before + 1));
    return ParseMail(sink->Message(before + 1));
  }
  // The pointer leads into mail.Parts, so the ParsedMail must outlive it. A name that no part
  // carries gives nullptr.
  const ParsedPart* Part(const ParsedMail& mail, const std::string& name) const {
    for (const ParsedPart& part : mail.Parts)
      if (part.FileName == name) return &part;
    return nullptr;
  }
  std::string Rows(const std::string& code) const {
    std::string rows;
    // Works on its own copy of the log, which SplitFirst shortens line by line until it is empty.
    // For code 77 a line starting "377" and a tab is kept from its second character on, as "77"
    // and the rest.
    for (std::string log = LogText(); !log.empty();) {
      const std::string line = SplitFirst(log, "\n");
      if (StartsWith(line, "3" + code + "\t")) rows += line.substr(1) + "\n";
    }
    return rows;
  }

  int before = 0;
};

std::unique_ptr<SmtpPeer> SignedMailTest::sink;

TEST_F(SignedMailTest, TheRecipientGetsTheServicesPdfAndTheSecondPathACopy) {
  const std::string signedPdf = "%PDF-1.4\n% signed by the service\n%%EOF\n";
  WriteFile(home.file("signed.pdf"), signedPdf);
  rt.settings.set(S::PDFPath4_Text, home.file("archive/%username%.pdf"));
  ProcessRequest service;
  // Must be started before SendMailViaSmtp, which waits for the signed file. The sleep gives the
  // mail job time to put its PDF into in; the loop looks there only once. The output keeps the
  // input's file name, and the relative paths count from WorkingFolder.
  service.Arguments = {"/bin/sh", "-c", "sleep 2; for f in in/*.pdf; do cp signed.pdf out/$(basename \"$f\"); done"};
  service.WorkingFolder = home.path();
  service.CaptureOutput = false;
  service.Timeout = std::chrono::minutes(1);
  std::string error;
  ChildProcess running = ChildProcess::Start(service, error);
  ASSERT_TRUE(running.started()) << error;

  ASSERT_TRUE(SendMailViaSmtp(rt, Mail()));
  EXPECT_EQ(sink->Envelope(before + 1),
            "from alice@example.com\nto bob@example.com\nto carol@example.com\nto dave@example.com\n");
  const ParsedMail mail = Received();
  EXPECT_EQ(mail.Header("Subject"), "Invoice 42");
  const ParsedPart* pdf = Part(mail, "Invoice.pdf");
  ASSERT_NE(pdf, nullptr);
  EXPECT_EQ(pdf->Md5, Md5Of(signedPdf)) << "the service's PDF is mailed";
  EXPECT_EQ(Part(mail, "Error Log.htm"), nullptr);
  EXPECT_EQ(ReadFile(home.file("archive/alice.pdf")), signedPdf);
  EXPECT_NE(Rows("77").find("\t" + home.file("archive/alice.pdf") + "\t1\t>Invoice 42\t"), std::string::npos)
      << Rows("77");
}

TEST_F(SignedMailTest, WithoutAServiceOnlyTheSenderHearsOfIt) {
  rt.settings.setValue(S::SignTimeout_Value, 1);
  // The call still returns true: a mail did go out, though only to the sender.
  ASSERT_TRUE(SendMailViaSmtp(rt, Mail()));
  EXPECT_EQ(sink->Envelope(before + 1), "from alice@example.com\nto alice@example.com\n") << "CC and BCC dropped";
  const ParsedMail mail = Received();
  EXPECT_EQ(mail.Header("Subject"), "Error: PDF not signed - Invoice 42");
  const ParsedPart* report = Part(mail, "Error Log.htm");
  ASSERT_NE(report, nullptr);
  EXPECT_NE(report->Text.find("Timeout on receiving signed PDF file: "), std::string::npos) << report->Text;
  EXPECT_NE(report->Text.find("bob@example.com"), std::string::npos);
  EXPECT_NE(Part(mail, "Invoice.pdf"), nullptr) << "the unsigned PDF still goes along";
  EXPECT_FALSE(fs::exists(home.file("port/Error Log.htm"))) << "the job removes its report";
  EXPECT_EQ(Rows("77"), "");
}

}  // namespace
}  // namespace zorv::test
