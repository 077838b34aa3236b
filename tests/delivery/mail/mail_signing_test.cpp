// A mail composed from a job whose form asks for signatures: the XML
// companion and the PDF are signed before they are attached, and the
// companions ride inside the PDF when the form says so.
#include <gtest/gtest.h>

#include "delivery/mail/embedded_attachments.h"
#include "delivery/mail/mail_composition.h"
#include "delivery/mail/mail_signing.h"
#include "mail_job_fixture.h"
#include "pdf_fixtures.h"
#include "signing_checks.h"
#include "signing_fixtures.h"

namespace zorv::test {
namespace {

// Later checks compare the XML file with this text byte for byte, so any difference counts as a
// signature having been written.
constexpr const char* kXml = "<Invoice><Total>12.50</Total></Invoice>";

// The form's "EmailSigning" items, one bit each.
enum : int { SignPdf = 1, SignXml = 2, Embed = 4, RemoveWhenEmbedded = 8 };

// Every test starts with a loadable certificate, the XML button down, and a fresh one-page PDF
// next to an XML companion of the same stem. EmailSigning is left unset here; each test that
// composes a mail chooses its own bits.
class MailSigning : public MailJobTest {
 protected:
  void SetUp() override {
    MailJobTest::SetUp();
    // A fatal failure in SetUp() keeps the test body from running, so a machine that cannot make
    // certificates reports the reason here and not as a puzzling signing error.
    ASSERT_EQ(certs.Why, "");
    rt.settings.set(S::CertificateFile_Text, certs.SignerP12);
    rt.settings.set(S::CertificatePassword_Text, certs.Password);
    rt.settings.setChecked(S::XMLBtn_Down, true);
    ASSERT_TRUE(MakePdf(NumberedPagesPostScript(1), Pdf()));
    WriteFile(home.file("port/doc.xml"), kXml);
  }
  std::string Pdf() const { return home.file("port/doc.pdf"); }
  // The check is EXPECT because a function that returns a value cannot use ASSERT. After a failure
  // the message still comes back, and the caller's own checks run on it.
  MailMessage Compose() {
    MailComposition request;
    request.To = "bob@example.com";
    request.Subject = "Invoice 42";
    request.PdfFile = Pdf();
    request.AttachmentBaseName = "Invoice";
    MailMessage message;
    const Outcome composed = ComposeMail(rt, rt.job, request, message);
    EXPECT_FALSE(composed.failed()) << composed.Failure;
    return message;
  }
  // Order is kept, so comparisons also fix the sequence: the PDF first, then its companions.
  static std::vector<std::string> Attached(const MailMessage& message) {
    std::vector<std::string> names;
    for (const MailFile& file : message.Attachments) names.push_back(file.FileName);
    return names;
  }
  // Reads the PDF on disk, not the message, so it has to be called after Compose() has rewritten
  // that file.
  std::string EmbeddedFiles() const { return RunTool({"qpdf", "--list-attachments", Pdf()}).Text; }

  // Bound during construction, so SetUp() can already read it although it is declared last.
  const SigningCertificates& certs = TestSigningCertificates();
};

TEST_F(MailSigning, EmbedListNamesTheCompanionsThatExist) {
  rt.settings.setChecked(S::TIFBtn_Down, true);  // no TIFF beside the PDF
  rt.settings.setChecked(S::MP3Btn_Down, true);
  WriteFile(home.file("port/doc.mp3"), "ID3");
  WriteFile(home.file("port/doc.xls"), "not wanted: its button is up");
  // An entry needs both its button and its file: the TIFF has only the button and the spreadsheet
  // only the file, so neither is listed. The MP3 takes its name from the last argument, the XML
  // from the one before.
  EXPECT_EQ(MailEmbedList(rt, Pdf(), "Invoice", "Message for alice"),
            EmbeddedAttachmentList({{home.file("port/doc.xml"), "Invoice.xml", "Invoice (XML)"},
                                    {home.file("port/doc.mp3"), "Message for alice.mp3", "Message for alice (MP3)"}}));
  // With an empty spoken name the MP3 falls back to the attachment's base name.
  EXPECT_EQ(MailEmbedList(rt, Pdf(), "%username%", ""),
            EmbeddedAttachmentList({{home.file("port/doc.xml"), "%username%.xml", "%username% (XML)"},
                                    {home.file("port/doc.mp3"), "%username%.mp3", "%username% (MP3)"}}))
      << "names arrive expanded and are not expanded again";
}

TEST_F(MailSigning, SignedBeforeAttachedAndCompanionsInsideThePdf) {
  rt.settings.setValue(S::EmailSigning_Tag, SignPdf | SignXml | Embed | RemoveWhenEmbedded);
  EXPECT_EQ(Attached(Compose()), std::vector<std::string>{"Invoice.pdf"}) << "embedded, so not attached again";
  // Composing signs the files in place, so the tools check the job's own PDF and XML and need no
  // copy from the message.
  const ToolOutput check = RunTool({"pdfsig", Pdf()});
  EXPECT_NE(check.Text.find("Signature is Valid."), std::string::npos) << check.Text;
  EXPECT_NE(EmbeddedFiles().find("Invoice.xml"), std::string::npos) << EmbeddedFiles();
  const ToolOutput verify = RunTool({"xmlsec1", "--verify", "--trusted-pem", certs.CaPem, home.file("port/doc.xml")});
  EXPECT_EQ(verify.Exit, 0) << verify.Text;
}

TEST_F(MailSigning, TheSpokenTextIsMadeBeforeThePdfIsSigned) {
  rt.settings.setValue(S::EmailSigning_Tag, SignPdf | Embed);
  rt.settings.setChecked(S::XMLBtn_Down, false);
  rt.settings.setChecked(S::MP3Btn_Down, true);
  // No MP3 is written by the test; composing has to make it from these lines. Finding it inside
  // the PDF below shows that it was ready before the PDF was finished.
  rt.settings.setLines(S::VoiceText_Lines, {"Your invoice is ready"});
  rt.settings.set(S::MP3DisplayName_Text, "Message for %username%");
  EXPECT_EQ(Attached(Compose()), (std::vector<std::string>{"Invoice.pdf", "Message for alice.mp3"}))
      << "embedded and, without the remove item, attached as well";
  EXPECT_NE(EmbeddedFiles().find("Message for alice.mp3"), std::string::npos) << EmbeddedFiles();
}

TEST_F(MailSigning, WhatTheFormAsksDecidesWhatIsSignedAndAttached) {
  struct Case {
    const char* name;
    int items;
    std::vector<std::string> attached;
    // Each flag says whether composing may change that file's bytes; the signature itself is not
    // verified in this test.
    bool pdfSigned, xmlSigned;
  } cases[] = {
      {"nothing asked", 0, {"Invoice.pdf", "Invoice.xml"}, false, false},
      {"remove without embed leaves the companions out", RemoveWhenEmbedded, {"Invoice.pdf"}, false, false},
      {"XML only", SignXml, {"Invoice.pdf", "Invoice.xml"}, false, true},
      {"PDF only, nothing embedded", SignPdf, {"Invoice.pdf", "Invoice.xml"}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both files are made anew for each case because signing rewrites them. Otherwise the XML
    // signed in "XML only" would still differ from kXml in the next case, which expects it
    // untouched.
    ASSERT_TRUE(MakePdf(NumberedPagesPostScript(1), Pdf()));
    WriteFile(home.file("port/doc.xml"), kXml);
    // Read between making the PDF and composing, so a later difference can only come from
    // composing.
    const std::string pdf = ReadFile(Pdf());
    rt.settings.setValue(S::EmailSigning_Tag, c.items);
    EXPECT_EQ(Attached(Compose()), c.attached);
    EXPECT_EQ(ReadFile(Pdf()) != pdf, c.pdfSigned);
    EXPECT_EQ(ReadFile(home.file("port/doc.xml")) != kXml, c.xmlSigned);
    // No case sets Embed, so the PDF must hold no companion, not even when RemoveWhenEmbedded is
    // set alone.
    EXPECT_EQ(EmbeddedFiles().find("Invoice.xml"), std::string::npos);
  }
}

TEST_F(MailSigning, EmailInTheSigningPathsStandsForTheMailsRecipient) {
  rt.settings.setValue(S::EmailSigning_Tag, SignPdf);
  rt.settings.setChecked(S::XMLBtn_Down, false);
  // The second case's path leads to this copy once %email% becomes the recipient's address. No
  // file is written under the unexpanded name, so a valid signature there proves the expansion.
  WriteFile(home.file("certs/bob@example.com.p12"), ReadFile(certs.SignerP12));
  struct Case {
    const char* name;
    std::string certificate, secondPath, copy;
  } cases[] = {
      {"the signed copy's path", certs.SignerP12, home.file("archive/%email%.pdf"),
       home.file("archive/bob@example.com.pdf")},
      {"the certificate's path", home.file("certs/%email%.p12"), home.file("copies/signed.pdf"),
       home.file("copies/signed.pdf")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(MakePdf(NumberedPagesPostScript(1), Pdf()));
    rt.settings.set(S::CertificateFile_Text, c.certificate);
    rt.settings.set(S::PDFPath4_Text, c.secondPath);
    MailComposition request;
    // To is itself a placeholder here, so the address in the expanded paths has to come from
    // EmailAddress.
    request.To = "%email%";
    request.EmailAddress = "bob@example.com";  // as a hand-over names the record's recipient
    request.PdfFile = Pdf();
    request.AttachmentBaseName = "Invoice";
    MailMessage message;
    ASSERT_FALSE(ComposeMail(rt, rt.job, request, message).failed());
    const ToolOutput check = RunTool({"pdfsig", Pdf()});
    EXPECT_NE(check.Text.find("Signature is Valid."), std::string::npos) << check.Text;
    // Equal bytes mean the copy was taken from the PDF after it was signed.
    EXPECT_EQ(ReadFile(c.copy), ReadFile(Pdf())) << "the signed copy is where the path names it";
  }
}

TEST_F(MailSigning, AKeyThatDoesNotLoadStopsTheMail) {
  rt.settings.setValue(S::EmailSigning_Tag, SignXml);
  rt.settings.set(S::CertificatePassword_Text, "wrong");
  MailComposition request;
  request.To = "bob@example.com";
  request.PdfFile = Pdf();
  MailMessage message;
  // A key that cannot be loaded surfaces as an exception and not as a failed Outcome, so a caller
  // that checks only failed() would not catch it.
  EXPECT_THROW(ComposeMail(rt, rt.job, request, message), std::exception);
  // The XML must be left exactly as it was, with no half-written signature.
  EXPECT_EQ(ReadFile(home.file("port/doc.xml")), kXml);
}

}  // namespace
}  // namespace zorv::test
