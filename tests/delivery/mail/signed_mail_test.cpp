// Mail to an address marked for signing, through the whole mail job against
// a real SMTP server on loopback: the signing service (a copying script)
// signs, or the mail returns to its sender with the report.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/process/process_runner.h"
#include "delivery/mail/mail_request.h"
#include "delivery/mail/smtp_mail_job.h"
#include "mail_job_fixture.h"

namespace zorv::test {
namespace {

namespace fs = std::filesystem;

// Runs the complete mail job with a PDF whose text differs from the one the service returns, so a
// digest tells which of the two was mailed.
class SignedMailTest : public MailJobTest {
 protected:
  void SetUp() override {
    MailJobTest::SetUp();
    UseSink();
    WriteFile(home.file("port/doc.pdf"), "%PDF-1.4\n% the job's document\n%%EOF\n");
  }

  // The $SIG$ behind the address marks this recipient for signing; the envelope must show the
  // address without it.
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
};

TEST_F(SignedMailTest, TheRecipientGetsTheServicesPdfAndTheSecondPathACopy) {
  const std::string signedPdf = "%PDF-1.4\n% signed by the service\n%%EOF\n";
  WriteFile(home.file("signed.pdf"), signedPdf);
  rt.settings.set(S::PDFPath4_Text, home.file("archive/%username%.pdf"));
  ProcessRequest service;
  // The pause makes the job wait for its answer. The script then goes once through the in folder
  // and puts the prepared PDF into out under each file's own name, so the request must be there
  // within those two seconds.
  service.Arguments = {"/bin/sh", "-c", "sleep 2; for f in in/*.pdf; do cp signed.pdf out/$(basename \"$f\"); done"};
  // The script's paths are relative, so in, out and signed.pdf are all looked up in the test's
  // home folder.
  service.WorkingFolder = home.path();
  service.CaptureOutput = false;
  service.Timeout = std::chrono::minutes(1);
  std::string error;
  // Has to start before the mail is sent, because sending waits for the signed file.
  ChildProcess running = ChildProcess::Start(service, error);
  ASSERT_TRUE(running.started()) << error;

  ASSERT_TRUE(SendMailViaSmtp(rt, record, Mail()));
  EXPECT_EQ(Envelope(),
            "from alice@example.com\nto bob@example.com\nto carol@example.com\nto dave@example.com\n");
  const ParsedMail mail = Received();
  EXPECT_EQ(mail.Header("Subject"), "Invoice 42");
  const ParsedPart* pdf = PartNamed(mail, "Invoice.pdf");
  ASSERT_NE(pdf, nullptr);
  EXPECT_EQ(pdf->Md5, Md5Of(signedPdf)) << "the service's PDF is mailed";
  EXPECT_EQ(PartNamed(mail, "Error Log.htm"), nullptr);
  // The second path gets the signed PDF, with the user's name filled in.
  EXPECT_EQ(ReadFile(home.file("archive/alice.pdf")), signedPdf);
  EXPECT_NE(RowText("77").find("\t" + home.file("archive/alice.pdf") + "\t1\t>Invoice 42\t"), std::string::npos)
      << RowText("77");
}

TEST_F(SignedMailTest, WithoutAServiceOnlyTheSenderHearsOfIt) {
  // No service runs in this test, so the wait is kept short.
  rt.settings.setValue(S::SignTimeout_Value, 1);
  // The job still reports success here, since a mail did go out, if only to the sender.
  ASSERT_TRUE(SendMailViaSmtp(rt, record, Mail()));
  EXPECT_EQ(Envelope(), "from alice@example.com\nto alice@example.com\n") << "CC and BCC dropped";
  const ParsedMail mail = Received();
  EXPECT_EQ(mail.Header("Subject"), "Error: PDF not signed - Invoice 42");
  const ParsedPart* report = PartNamed(mail, "Error Log.htm");
  ASSERT_NE(report, nullptr);
  EXPECT_NE(report->Text.find("Timeout on receiving signed PDF file: "), std::string::npos) << report->Text;
  EXPECT_NE(report->Text.find("bob@example.com"), std::string::npos);
  EXPECT_NE(PartNamed(mail, "Invoice.pdf"), nullptr) << "the unsigned PDF still goes along";
  EXPECT_FALSE(fs::exists(home.file("port/Error Log.htm"))) << "the job removes its report";
  // No row is written for a mail that never reached its recipient, unlike in the signed case
  // above.
  EXPECT_EQ(RowText("77"), "");
}

}  // namespace
}  // namespace zorv::test
