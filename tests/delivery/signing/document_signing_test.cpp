// Signing the job's PDF and XML with the certificate of the settings, as the
// mail senders do: verified with pdfsig, qpdf and xmlsec1; every failure
// leaves the file as it was, writes its row and leaves no scratch file.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/text/text_helpers.h"
#include "core/core_fixture.h"
#include "core/tables/users_table.h"
#include "delivery/signing/document_signing.h"
#include "delivery/mail/embedded_attachments.h"
#include "delivery/signing/signing_settings.h"
#include "pdf_fixtures.h"
#include "peers/smtp_peer.h"
#include "peers/tsa_peer.h"
#include "signing_checks.h"
#include "signing_fixtures.h"

namespace zorv::test {
namespace {

namespace fs = std::filesystem;

// Signs a two-page PDF or a small XML file in place with SignPdfFile and SignXmlFile, then lets
// outside tools judge the result. SetUp loads the owner, chooses the certificate and writes both
// input files; tests change rt.settings and sign again. A failure is looked for in the returned
// Outcome and in log row 84, and the input file must keep its bytes. Because signing overwrites
// in.pdf, a test that needs an unsigned document again has to call MakePdf first. The last two
// tests need no fixture and check the plain parsing functions.
class DocumentSigning : public CoreTest {
 protected:
  void SetUp() override {
    // Why holds a text when the test certificates are not usable; stopping here shows that text
    // instead of a row of signing errors.
    ASSERT_EQ(certs.Why, "");
    WriteFile(home.file("zorvdata/scrivanezorvusers.txt"),
              "DEFAULT USER\tEveryone\t\t\t\t\toffice@example.org\r\n"
              "ALICE\tAlice Müller\tAcme\t\t\t\talice@example.com\r\n");
    JobIdentity& id = rt.job.identity;
    id.UserName = id.VariablesOwner = "alice";
    id.JobOwnerLower = "alice";
    id.JobTitle = "Invoice 42";
    id.JobPort = "ScrivaneZORVThread01";
    id.MachineName = "pc1";
    rt.job.CurrentLanguage = "EN";
    rt.job.DocumentPageCount = 2;
    rt.job.folders.PortTempFolder = home.file("port");
    fs::create_directories(rt.job.folders.PortTempFolder);
    LoadUsers(rt, rt.job, "alice");
    UseCertificate(certs.SignerP12);
    ASSERT_TRUE(MakePdf(NumberedPagesPostScript(2), Pdf()));
    WriteFile(home.file("in.xml"), "<Invoice><Customer>Müller</Customer></Invoice>");
  }

  // The path is stored in quotes, while the expected error texts name it without them, so the
  // signing code has to strip them. An empty password argument stands for the fixture's own
  // password, so no case can ask for an empty one through this method.
  void UseCertificate(const std::string& file, const std::string& password = "") {
    rt.settings.set(S::CertificateFile_Text, "\"" + file + "\"");
    rt.settings.set(S::CertificatePassword_Text, password.empty() ? certs.Password : password);
  }
  std::string Pdf() const { return home.file("in.pdf"); }
  // Collects the log lines of one code without their leading 3: for code 84, a line "384", tab and
  // text comes back as "84", tab and text. No match gives an empty string.
  std::string Rows(const std::string& code) const {
    std::string rows;
    for (std::string log = LogText(); !log.empty();) {
      const std::string line = SplitFirst(log, "\n");
      if (StartsWith(line, "3" + code + "\t")) rows += line.substr(1) + "\n";
    }
    return rows;
  }
  // fs::is_empty throws when the folder is missing, so this relies on SetUp having created it.
  bool PortFolderEmpty() const { return fs::is_empty(rt.job.folders.PortTempFolder); }
  std::string Attachments() const { return EmbeddedAttachmentList({{home.file("in.xml"), "in.xml", "Invoice data"}}); }

  const SigningCertificates& certs = TestSigningCertificates();
};

TEST_F(DocumentSigning, EveryCertificateFormatSignsAsTheOwner) {
  // 1 signs the PDF and 4 embeds the attachments, so the tag is 5; the SigningSettings test below
  // lists the bits.
  rt.settings.setValue(S::EmailSigning_Tag, 1 | 4);
  for (const std::string& file : {certs.SignerP12, certs.SignerPem, certs.SignerDer}) {
    SCOPED_TRACE(file);
    // A new PDF for each format; otherwise pdfsig could report the valid signature of the round
    // before.
    ASSERT_TRUE(MakePdf(NumberedPagesPostScript(2), Pdf()));
    UseCertificate(file);
    EXPECT_FALSE(SignPdfFile(rt, rt.job, Pdf(), Attachments(), "Invoice 42", "").failed());
    // This line of pdfsig speaks of the signature matching the document. Trust in the certificate
    // is a separate result, which is not checked here.
    const ToolOutput check = RunTool({"pdfsig", Pdf()});
    EXPECT_NE(check.Text.find("Signature is Valid."), std::string::npos) << check.Text;
    EXPECT_NE(check.Text.find("adbe.pkcs7.detached"), std::string::npos) << check.Text;
    EXPECT_NE(RunTool({"qpdf", "--list-attachments", Pdf()}).Text.find("in.xml"), std::string::npos);
    const ToolOutput objects = RunTool({"qpdf", "--json=2", "--json-key=qpdf", Pdf()});
    // In version 2 of its JSON, qpdf marks text strings with "u:". The umlaut shows that the name
    // from the users table got through the encoding of PDF strings.
    EXPECT_NE(objects.Text.find("\"/Name\": \"u:Alice Müller\""), std::string::npos) << "signed as the full name";
    EXPECT_TRUE(PortFolderEmpty());
  }
  EXPECT_EQ(Rows("84"), "");
  EXPECT_EQ(LogText().find(certs.Password), std::string::npos) << "the password never reaches the log";
}

TEST_F(DocumentSigning, FailuresLeaveThePdfAsItWasAndSayWhy) {
  const std::string encrypted = home.file("enc.pdf");
  // After --encrypt qpdf expects the user password, the owner password and the key length in this
  // order; the bare -- ends these options.
  ASSERT_EQ(RunTool({"qpdf", "--encrypt", "", "owner", "256", "--", Pdf(), encrypted}).Exit, 0);
  // An empty password means the fixture's correct one, see UseCertificate. The row text is only
  // the start of the message, so detail may follow it, and the same text must appear in the
  // Outcome and in the log.
  struct Case {
    std::string pdf, certificate, password, row;
  } cases[] = {
      {encrypted, certs.SignerP12, "", "Error: Cannot sign the encrypted document " + encrypted},
      {Pdf(), certs.Garbage, "", "Error: Failed to load certificate " + certs.Garbage},
      {Pdf(), certs.SignerP12, "wrong", "Error: Failed to load certificate " + certs.SignerP12},
      {Pdf(), certs.SignerDer, "wrong", "Error: Failed to load certificate " + certs.SignerDer},
      {Pdf(), certs.CertOnlyPem, "", "Error: Failed to load certificate " + certs.CertOnlyPem},
      {Pdf(), home.file("missing.pfx"), "", "Error: Certificate file not found " + home.file("missing.pfx")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    // Starts each case with no log, so that Rows cannot return the row of an earlier case.
    fs::remove(home.file("zorvlog/log.txt"));
    UseCertificate(c.certificate, c.password);
    const std::string before = ReadFile(c.pdf);
    const Outcome outcome = SignPdfFile(rt, rt.job, c.pdf, "", "Invoice 42", "");
    EXPECT_TRUE(StartsWith(outcome.Failure, c.row)) << outcome.Failure;
    EXPECT_EQ(ReadFile(c.pdf), before);
    EXPECT_TRUE(PortFolderEmpty());
    const std::string row = Rows("84");
    EXPECT_TRUE(StartsWith(row, "84\t")) << row;
    EXPECT_NE(row.find("\talice\t01/EN\t" + c.row), std::string::npos) << row;
    EXPECT_NE(row.find("\t-\tInvoice 42\tScrivaneZORVThread01\tFailed\tpc1\t"), std::string::npos) << row;
  }
}

TEST_F(DocumentSigning, AttachmentsAreEmbeddedOnlyWhenTheFormSaysSo) {
  // Two lists can be joined without a separator because each item ends with a tab. The file
  // gone.xml is never written.
  const std::string list = Attachments() + EmbeddedAttachmentList({{home.file("gone.xml"), "gone.xml", "x"}});
  rt.settings.setValue(S::EmailSigning_Tag, 1);
  ASSERT_FALSE(SignPdfFile(rt, rt.job, Pdf(), list, "s", "").failed());
  EXPECT_EQ(RunTool({"qpdf", "--list-attachments", Pdf()}).Text.find("in.xml"), std::string::npos);

  ASSERT_TRUE(MakePdf(NumberedPagesPostScript(2), Pdf()));
  rt.settings.setValue(S::EmailSigning_Tag, 1 | 4);
  ASSERT_FALSE(SignPdfFile(rt, rt.job, Pdf(), list, "s", "").failed()) << "a listed file that is gone is left out";
  const std::string listed = RunTool({"qpdf", "--list-attachments", Pdf()}).Text;
  EXPECT_NE(listed.find("in.xml"), std::string::npos) << listed;
  EXPECT_EQ(listed.find("gone.xml"), std::string::npos) << listed;
}

TEST_F(DocumentSigning, SignedCopyGoesToTheSecondPathWithItsRow) {
  // Nothing here creates signed/alice, so the signing code has to expand %username% and make the
  // folder. The copy must equal the signed file, so it is taken after signing.
  rt.settings.set(S::PDFPath4_Text, home.file("signed/%username%/copy.pdf"));
  ASSERT_FALSE(SignPdfFile(rt, rt.job, Pdf(), "", "Invoice 42", "").failed());
  EXPECT_EQ(ReadFile(home.file("signed/alice/copy.pdf")), ReadFile(Pdf()));
  const std::string row = Rows("77");
  EXPECT_NE(row.find("\talice\t01/EN\t" + home.file("signed/alice/copy.pdf") + "\t2\tInvoice 42\t\tSaved\tpc1\t"),
            std::string::npos)
      << row;

  fs::remove(home.file("zorvlog/log.txt"));
  rt.settings.set(S::PDFPath4_Text, "  ");
  ASSERT_FALSE(SignPdfFile(rt, rt.job, Pdf(), "", "Invoice 42", "").failed());
  EXPECT_EQ(Rows("77"), "") << "a blank second path copies nothing";
}

TEST_F(DocumentSigning, TimeStampComesFromTheAuthorityOrTheSigningFails) {
  TsaPeer tsa(certs);
  ASSERT_EQ(tsa.failure(), "");
  rt.settings.setChecked(S::CertificateTimeStamp_Checked, true);
  rt.settings.set(S::CertificateTimeStampURL_Text, tsa.url());
  ASSERT_FALSE(SignPdfFile(rt, rt.job, Pdf(), "", "s", "").failed());
  // One signing makes exactly one request to the authority.
  EXPECT_EQ(tsa.Count(), 1);
  EXPECT_NE(RunTool({"pdfsig", Pdf()}).Text.find("Signature is Valid."), std::string::npos);
  // This attribute of the signature carries the time stamp token. It is looked for separately
  // because a signature without a time stamp is valid too.
  EXPECT_NE(PrintedSignature(Pdf(), home.path()).find("id-smime-aa-timeStampToken"), std::string::npos);

  ASSERT_TRUE(MakePdf(NumberedPagesPostScript(2), Pdf()));
  const std::string before = ReadFile(Pdf());
  // Points at a free port, where no authority should answer. The port differs from run to run, so
  // the message is compared only up to the address.
  rt.settings.set(S::CertificateTimeStampURL_Text, "http://127.0.0.1:" + std::to_string(FreeTcpPort()) + "/tsa");
  const Outcome down = SignPdfFile(rt, rt.job, Pdf(), "", "s", "");
  EXPECT_TRUE(StartsWith(down.Failure, "Error: Time stamp request to http://127.0.0.1:")) << down.Failure;
  EXPECT_NE(Rows("84"), "");
  EXPECT_EQ(ReadFile(Pdf()), before);
  EXPECT_TRUE(PortFolderEmpty());
}

TEST_F(DocumentSigning, XmlSignatureVerifiesAndAWrongPasswordChangesNothing) {
  ASSERT_FALSE(SignXmlFile(rt, rt.job, home.file("in.xml"), "").failed());
  const ToolOutput verify = RunTool({"xmlsec1", "--verify", "--trusted-pem", certs.CaPem, home.file("in.xml")});
  EXPECT_EQ(verify.Exit, 0) << verify.Text;
  EXPECT_NE(ReadFile(home.file("in.xml")).find("<Customer>Müller</Customer>"), std::string::npos);

  WriteFile(home.file("in.xml"), "<Invoice/>");
  UseCertificate(certs.SignerP12, "wrong");
  // A key that does not load is thrown as std::runtime_error and not returned as an Outcome,
  // unlike in SignPdfFile. A caller of SignXmlFile has to be ready for both.
  try {
    SignXmlFile(rt, rt.job, home.file("in.xml"), "");
    FAIL() << "signed with a wrong password";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Key not loaded.");
  }
  EXPECT_EQ(ReadFile(home.file("in.xml")), "<Invoice/>");

  // Back to the right password, so that the unclosed element alone makes the next call fail.
  UseCertificate(certs.SignerP12);
  WriteFile(home.file("in.xml"), "<Invoice>");
  EXPECT_TRUE(StartsWith(SignXmlFile(rt, rt.job, home.file("in.xml"), "").Failure, "Error: "))
      << "not XML: a row, no throw";
  EXPECT_NE(Rows("84"), "");
  EXPECT_EQ(ReadFile(home.file("in.xml")), "<Invoice>");
}

TEST(SigningSettings, EmailSigningItemsAreTheBitsOfItsTag) {
  // The tag is a sum of bits: 1 signs the PDF, 2 signs the XML, 4 embeds the attachments and 8
  // removes them once embedded. So 5 is 1 + 4, PDF and embedding, and 12 is 4 + 8, embedding and
  // removing with nothing signed.
  struct Case {
    long long tag;
    bool pdf, xml, embed, remove;
  } cases[] = {{0, false, false, false, false}, {1, true, false, false, false}, {2, false, true, false, false},
               {5, true, false, true, false},   {12, false, false, true, true}, {15, true, true, true, true}};
  for (const Case& c : cases) {
    const SigningChoice choice = SigningChoiceOf(c.tag);
    EXPECT_EQ(choice.SignPdf, c.pdf) << c.tag;
    EXPECT_EQ(choice.SignXml, c.xml) << c.tag;
    EXPECT_EQ(choice.EmbedAttachments, c.embed) << c.tag;
    EXPECT_EQ(choice.RemoveAttachmentsWhenEmbedded, c.remove) << c.tag;
  }
}

TEST(EmbeddedAttachmentLists, TriplesEachItemFollowedByATab) {
  // Eight fields: two full triples, the second with an empty description, and then /c with a name
  // but no description field. The empty field counts because its tab is there, so two items
  // remain, and writing them out gives the text back without /c.
  const auto list = ParseEmbeddedAttachments("/a.xml\ta.xml\tData\t/b.txt\tb.txt\t\t/c\tonly two\t");
  ASSERT_EQ(list.size(), 2u) << "an incomplete triple is dropped";
  EXPECT_EQ(list[1].Path, "/b.txt");
  EXPECT_EQ(list[1].Description, "");
  EXPECT_EQ(EmbeddedAttachmentList(list), "/a.xml\ta.xml\tData\t/b.txt\tb.txt\t\t");
}

}  // namespace
}  // namespace zorv::test
