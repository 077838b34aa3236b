// The signing engines against the real tools: certificates as PKCS#12, PEM
// and DER, PDF signatures that pdfsig validates, RFC 3161 tokens, and
// enveloped XML signatures that xmlsec1 verifies.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "pdf_fixtures.h"
#include "platform/signing/pdf_signing.h"
#include "platform/signing/time_stamp_token.h"
#include "platform/signing/xml_signing.h"
#include "platform/signing/xml_tree.h"
#include "signing_checks.h"
#include "signing_fixtures.h"

namespace zorv::test {
namespace {

using namespace zorv::signing;

// Signs PDF and XML documents with generated test certificates and lets pdfsig, qpdf and xmlsec1
// judge the results, so a mistake common to the project's own writing and reading would still
// show. Load turns a certificate file into credentials, TwoPagePdf makes a document to sign, and
// LocalAuthority answers time-stamp requests through the openssl command. PDFs are signed in place
// and read back from the test's own folder, while XML goes through strings. If the certificates
// could not be made, SetUp fails fatally and the test body does not run.
class SigningEngines : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(certs.Why, "") << "cannot make the test certificates"; }

  // The format is detected from the bytes, not from the file name, so the same call serves
  // PKCS#12, PEM and DER files.
  SigningCredentials Load(const std::string& file) const {
    std::string error;
    const std::string bytes = ReadFile(file);
    auto credentials = LoadSigningCredentials(bytes, DetectCertificateFormat(bytes), certs.Password, error);
    EXPECT_TRUE(credentials.has_value()) << error;
    // A failed load has already been recorded above. Empty credentials let the caller go on
    // without reading an empty optional.
    return credentials ? std::move(*credentials) : SigningCredentials{};
  }

  std::string TwoPagePdf() const {
    const std::string pdf = dir.file("in.pdf");
    EXPECT_TRUE(MakePdf(NumberedPagesPostScript(2), pdf));
    return pdf;
  }

  // Answers a request the way a time-stamp authority does.
  TimeStampExchange LocalAuthority() const {
    // The returned function uses dir and certs through this, so it must not outlive the test. Each
    // call overwrites q.tsq and r.tsr.
    return [this](const std::string& request) {
      WriteFile(dir.file("q.tsq"), request);
      const ToolOutput made = RunTool({"openssl", "ts", "-reply", "-config", certs.TsaConfig, "-queryfile",
                                       dir.file("q.tsq"), "-signer", certs.TsaCert, "-inkey", certs.TsaKey, "-chain",
                                       certs.CaPem, "-out", dir.file("r.tsr")});
      EXPECT_EQ(made.Exit, 0) << made.Text;
      return ReadFile(dir.file("r.tsr"));
    };
  }

  // A reference to the set the function hands out: tests read these files and write their own to
  // dir.
  const SigningCertificates& certs = TestSigningCertificates();
  TempFolder dir;
};

TEST_F(SigningEngines, CertificateFilesLoadByTheirFormatAndPassword) {
  struct Case {
    std::string file;
    std::string password;
    CertificateFormat format;
    bool loads;
    // Certificates expected besides the signer's own: one from the PKCS#12 file, none from PEM or
    // DER. It is not compared when loads is false.
    std::size_t chain;
  } cases[] = {
      {certs.SignerP12, certs.Password, CertificateFormat::Pfx, true, 1},
      {certs.SignerPem, certs.Password, CertificateFormat::Pem, true, 0},
      {certs.SignerDer, certs.Password, CertificateFormat::Der, true, 0},
      {certs.SignerP12, "Xq7-guess", CertificateFormat::Pfx, false, 0},
      {certs.SignerPem, "Xq7-guess", CertificateFormat::Pem, false, 0},
      {certs.SignerDer, "Xq7-guess", CertificateFormat::Der, false, 0},
      {certs.CertOnlyPem, certs.Password, CertificateFormat::Pem, false, 0},
      {certs.Garbage, certs.Password, CertificateFormat::Unknown, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file + " / " + c.password);
    const std::string bytes = ReadFile(c.file);
    // Detection sees only the bytes. A wrong password therefore does not change its answer, and a
    // PEM file without a key is still recognised as PEM.
    EXPECT_EQ(DetectCertificateFormat(bytes), c.format);
    std::string error;
    const auto credentials = LoadSigningCredentials(bytes, c.format, c.password, error);
    // Fatal, because the checks after the failure branch dereference credentials.
    ASSERT_EQ(credentials.has_value(), c.loads) << error;
    if (!c.loads) {
      EXPECT_FALSE(error.empty());
      // A row that must fail needs a password that is not empty: find returns 0 for an empty
      // string, and this check would then fail.
      EXPECT_EQ(error.find(c.password), std::string::npos) << "the password is never part of the reason";
      continue;
    }
    ASSERT_TRUE(credentials->Certificate);
    // Shows that the key belongs to the certificate, not merely that both were read.
    EXPECT_EQ(X509_check_private_key(credentials->Certificate.get(), credentials->Key.get()), 1);
    EXPECT_EQ(credentials->Chain.size(), c.chain);
  }
}

TEST_F(SigningEngines, PdfSignatureIsAnIncrementalUpdateThatPdfsigValidates) {
  const std::string pdf = TwoPagePdf();
  const std::string original = ReadFile(pdf);
  const auto credentials = Load(certs.SignerP12);
  {
    // The block ends the document's life before the file is read back and handed to the tools.
    PdfSigningDocument document(pdf);
    ASSERT_FALSE(document.Encrypted());
    // Attached before signing, so that the signature covers the attachment as well. Bytes appended
    // after a signature lie outside it, and the text "Total document signed" is looked for below.
    document.Attach("in.xml", "Invoice data", "<inv>Müller</inv>", std::chrono::system_clock::now());
    // The null last argument gives a signature without a time stamp; the time-stamp test passes an
    // authority there.
    document.Sign("Alice Müller", std::chrono::system_clock::now(), credentials, nullptr);
  }
  const std::string signedPdf = ReadFile(pdf);
  EXPECT_EQ(signedPdf.substr(0, original.size()), original) << "the original bytes stay in front";
  const ToolOutput check = RunTool({"pdfsig", pdf});
  EXPECT_NE(check.Text.find("Signature is Valid."), std::string::npos) << check.Text;
  EXPECT_NE(check.Text.find("adbe.pkcs7.detached"), std::string::npos) << check.Text;
  EXPECT_NE(check.Text.find("SHA-256"), std::string::npos) << check.Text;
  EXPECT_NE(check.Text.find("Total document signed"), std::string::npos) << check.Text;
  const ToolOutput attachments = RunTool({"qpdf", "--list-attachments", pdf});
  EXPECT_NE(attachments.Text.find("in.xml ->"), std::string::npos) << attachments.Text;
  const ToolOutput content = RunTool({"qpdf", "--show-attachment=in.xml", pdf});
  EXPECT_EQ(content.Text, "<inv>Müller</inv>");
}

TEST_F(SigningEngines, EncryptedPdfsAreRecognisedWithOrWithoutAUserPassword) {
  const std::string pdf = TwoPagePdf();
  // With an empty user password a reader opens the file without asking, so Encrypted() cannot rely
  // on a failed opening. Opening works in both cases, and only signing is refused.
  for (const std::string user : {"", "open"}) {
    SCOPED_TRACE("user password '" + user + "'");
    const std::string encrypted = dir.file("enc" + user + ".pdf");
    ASSERT_EQ(RunTool({"qpdf", "--encrypt", user, "owner", "256", "--", pdf, encrypted}).Exit, 0);
    PdfSigningDocument document(encrypted);
    EXPECT_TRUE(document.Encrypted());
    EXPECT_THROW(document.Sign("x", std::chrono::system_clock::now(), Load(certs.SignerP12), nullptr),
                 std::runtime_error);
  }
}

// A time stamp is made over the finished signature value, so the token cannot be among the
// attributes which that signature covers. It is added unsigned, and the signature must stay valid
// with it.
TEST_F(SigningEngines, TimeStampTokenTravelsAsUnsignedAttribute) {
  const std::string pdf = TwoPagePdf();
  const TimeStampExchange authority = LocalAuthority();
  PdfSigningDocument(pdf).Sign("Alice", std::chrono::system_clock::now(), Load(certs.SignerPem), &authority);
  const ToolOutput check = RunTool({"pdfsig", pdf});
  EXPECT_NE(check.Text.find("Signature is Valid."), std::string::npos) << check.Text;
  EXPECT_NE(PrintedSignature(pdf, dir.path()).find("id-smime-aa-timeStampToken"), std::string::npos);
}

TEST_F(SigningEngines, ATimeStampReplyToAnotherRequestIsRefused) {
  const TimeStampExchange authority = LocalAuthority();
  const TimeStampRequest first = MakeTimeStampRequest("first");
  const std::string reply = authority(first.Der);
  // The control: the reply is good for its own request, so the refusal below is due to the
  // mismatch alone.
  EXPECT_FALSE(TimeStampTokenFromReply(first, reply).empty());
  const TimeStampRequest second = MakeTimeStampRequest("second");
  EXPECT_THROW(TimeStampTokenFromReply(second, reply), std::runtime_error);
  // A server may answer with a web page instead of a token, and that has to end in an error too.
  EXPECT_THROW(TimeStampTokenFromReply(first, "<html>busy</html>"), std::runtime_error);
}

TEST_F(SigningEngines, EnvelopedXmlSignatureVerifiesWithXmlsec1) {
  const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<Invoice><Customer>Müller &amp; Söhne</Customer><Total>12.50</Total></Invoice>\n";
  for (const std::string& file : {certs.SignerP12, certs.SignerPem, certs.SignerDer}) {
    SCOPED_TRACE(file);
    const std::string signedXml = SignXmlEnveloped(xml, Load(file));
    WriteFile(dir.file("inv.xml"), signedXml);
    const ToolOutput verify =
        RunTool({"xmlsec1", "--verify", "--trusted-pem", certs.CaPem, dir.file("inv.xml")});
    EXPECT_EQ(verify.Exit, 0) << verify.Text;
    EXPECT_NE(verify.Text.find("OK"), std::string::npos) << verify.Text;
    // The umlauts and the escaped ampersand must come through signing unchanged, although the
    // layout of the elements does change.
    EXPECT_NE(signedXml.find("Müller &amp; Söhne"), std::string::npos);
    EXPECT_NE(signedXml.find("\n\t<Customer>"), std::string::npos) << "one element a line, TAB-indented";
    EXPECT_NE(signedXml.find("<X509Certificate>"), std::string::npos);
    // An empty URI makes the signature refer to the whole document that contains it.
    EXPECT_NE(signedXml.find("Reference URI=\"\""), std::string::npos);
    // Pins the algorithm, since xmlsec1 would also accept a signature made with another one.
    EXPECT_NE(signedXml.find("xmldsig#rsa-sha1"), std::string::npos);
  }
}

TEST_F(SigningEngines, XmlSigningRefusesWhatItCannotSign) {
  // The element b is never closed, so reading fails before there is anything to sign.
  EXPECT_THROW(SignXmlEnveloped("<a><b></a>", Load(certs.SignerP12)), XmlReadError);
  try {
    SignXmlEnveloped("<a/>", SigningCredentials{});
    FAIL() << "signed without a key";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Key not loaded.");
  }
}

TEST_F(SigningEngines, XmlTreeListsAttributesBeforeChildrenAndSkipsBlankText) {
  // The line breaks and indents inside Invoice form three blank texts. If they were kept, Invoice
  // would have six children; without them it has three: the attribute Id, then Total and Note.
  const XmlTreeNode tree = ShowXmlTree("<Invoice Id=\"i1\">\n  <Total cur=\"EUR\">12.50</Total>\n  <Note/>\n</Invoice>");
  ASSERT_EQ(tree.Caption, "#document");
  ASSERT_EQ(tree.Children.size(), 1u);
  const XmlTreeNode& invoice = tree.Children[0];
  EXPECT_EQ(invoice.Caption, "Invoice");
  ASSERT_EQ(invoice.Children.size(), 3u);
  EXPECT_EQ(invoice.Children[0].Caption, "Id");
  ASSERT_EQ(invoice.Children[0].Children.size(), 1u);
  EXPECT_EQ(invoice.Children[0].Children[0].Caption, "i1");
  EXPECT_EQ(invoice.Children[1].Caption, "Total");
  // An attribute and a text become nodes alike: cur comes first with its value as a child of its
  // own, and the text 12.50 follows as a plain caption.
  ASSERT_EQ(invoice.Children[1].Children.size(), 2u);
  EXPECT_EQ(invoice.Children[1].Children[0].Caption, "cur");
  EXPECT_EQ(invoice.Children[1].Children[1].Caption, "12.50");
  EXPECT_EQ(invoice.Children[2].Caption, "Note");
  EXPECT_THROW(ShowXmlTree("not xml"), XmlReadError);
}

}  // namespace
}  // namespace zorv::test
