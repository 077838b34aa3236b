// zorvtool sign pdf / xml with the installation's certificate settings,
// checked with pdfsig, qpdf and xmlsec1.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/process/process_runner.h"
#include "common/text/text_helpers.h"
#include "common/text/text_scrambler.h"
#include "pdf_fixtures.h"
#include "signing_checks.h"
#include "signing_fixtures.h"

namespace zorv::test {
namespace {

class ZorvtoolSignTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(certs.Why, "");
    WriteFile(home.file("zorvdata/scrivanezorvusers.txt"),
              "DEFAULT USER\tEveryone\t\t\t\t\toffice@example.org\r\n"
              "ALICE\tAlice Müller\tAcme\t\t\t\talice@example.com\r\n");
    Set("Form.Items", "01 Invoice");
    Set("CertificateFile.Text", certs.SignerP12);
    Set("CertificatePasswordEncrypt.Text", ScrambleText(certs.Password));
    ASSERT_TRUE(MakePdf(NumberedPagesPostScript(2), home.file("in.pdf")));
    WriteFile(home.file("in.xml"), "<?xml version=\"1.0\"?>\n<Invoice><Customer>Müller</Customer></Invoice>\n");
  }

  ToolOutput Tool(std::vector<std::string> args) const {
    ProcessRequest request;
    request.Arguments = {program};
    request.Arguments.insert(request.Arguments.end(), args.begin(), args.end());
    request.Environment = {"SCRIVANEZORV_HOME=" + home.path(), "LC_ALL=C.UTF-8"};
    request.Timeout = std::chrono::seconds(120);
    request.WorkingFolder = home.path();
    const ProcessResult result = RunProcess(request);
    return {result.ExitCode, result.Output + result.Errors};
  }
  void Set(const std::string& name, const std::string& value) const {
    const ToolOutput run = Tool({"settings", "set", name, value});
    ASSERT_EQ(run.Exit, 0) << name << ": " << run.Text;
  }

  const SigningCertificates& certs = TestSigningCertificates();
  TempFolder home;
  std::string program = BinPath("zorvtool");
};

TEST_F(ZorvtoolSignTest, SignsAPdfWithAnAttachmentAsTheUser) {
  const ToolOutput run = Tool({"sign", "pdf", "in.pdf", "--attach", "in.xml", "--user", "alice"});
  ASSERT_EQ(run.Exit, 0) << run.Text;
  const ToolOutput check = RunTool({"pdfsig", home.file("in.pdf")});
  EXPECT_NE(check.Text.find("Signature is Valid."), std::string::npos) << check.Text;
  EXPECT_NE(check.Text.find("adbe.pkcs7.detached"), std::string::npos) << check.Text;
  EXPECT_NE(RunTool({"qpdf", "--list-attachments", home.file("in.pdf")}).Text.find("in.xml"), std::string::npos);
  EXPECT_NE(RunTool({"qpdf", "--json=2", "--json-key=qpdf", home.file("in.pdf")}).Text.find("u:Alice Müller"),
            std::string::npos);
}

TEST_F(ZorvtoolSignTest, FailuresExitWithTheRowsText) {
  Set("CertificateFile.Text", certs.Garbage);
  const std::string before = ReadFile(home.file("in.pdf"));
  const ToolOutput run = Tool({"sign", "pdf", "in.pdf"});
  EXPECT_EQ(run.Exit, 1);
  EXPECT_TRUE(StartsWith(run.Text, "Error: Failed to load certificate " + certs.Garbage)) << run.Text;
  EXPECT_EQ(ReadFile(home.file("in.pdf")), before);
}

TEST_F(ZorvtoolSignTest, SignsXmlAndRefusesAWrongPassword) {
  ToolOutput run = Tool({"sign", "xml", "in.xml"});
  ASSERT_EQ(run.Exit, 0) << run.Text;
  const ToolOutput verify = RunTool({"xmlsec1", "--verify", "--trusted-pem", certs.CaPem, home.file("in.xml")});
  EXPECT_EQ(verify.Exit, 0) << verify.Text;
  EXPECT_NE(verify.Text.find("OK"), std::string::npos) << verify.Text;
  EXPECT_NE(ReadFile(home.file("in.xml")).find("Müller"), std::string::npos);

  WriteFile(home.file("in.xml"), "<Invoice/>");
  Set("CertificatePasswordEncrypt.Text", ScrambleText("wrong"));
  run = Tool({"sign", "xml", "in.xml"});
  EXPECT_EQ(run.Exit, 1);
  EXPECT_EQ(Trim(run.Text), "Key not loaded.");
  EXPECT_EQ(ReadFile(home.file("in.xml")), "<Invoice/>");
}

// A program without the signing library beside it fails as it does for a
// certificate that does not load, and leaves the files as they were.
TEST_F(ZorvtoolSignTest, WithoutTheSigningLibraryNothingIsSigned) {
  const TempFolder alone;
  program = alone.file("zorvtool");
  std::filesystem::copy_file(BinPath("zorvtool"), program);
  // Its other libraries go with it: the sanitized build links some at start.
  const std::filesystem::path bin = std::filesystem::path(BinPath("zorvtool")).parent_path();
  for (const auto& entry : std::filesystem::directory_iterator(bin))
    if (entry.path().extension() == ".so" && entry.path().filename() != "libzorvsigning.so")
      std::filesystem::copy_file(entry.path(), alone.file(entry.path().filename().string()));
  const std::string pdf = ReadFile(home.file("in.pdf"));
  const std::string xml = ReadFile(home.file("in.xml"));
  ToolOutput run = Tool({"sign", "pdf", "in.pdf"});
  EXPECT_EQ(run.Exit, 1);
  EXPECT_EQ(Trim(run.Text), "Error: The signing library libzorvsigning cannot be loaded");
  run = Tool({"sign", "xml", "in.xml"});
  EXPECT_EQ(run.Exit, 1);
  EXPECT_EQ(Trim(run.Text), "Key not loaded.");
  EXPECT_EQ(ReadFile(home.file("in.pdf")), pdf);
  EXPECT_EQ(ReadFile(home.file("in.xml")), xml);
}

}  // namespace
}  // namespace zorv::test
