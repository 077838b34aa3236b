// zorvtool mail compose / send and the administrator's alert mail, against
// real SMTP servers on loopback (plain, STARTTLS, implicit TLS).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "common/process/process_runner.h"
#include "common/text/text_helpers.h"
#include "peers/mail_parser.h"
#include "peers/smtp_peer.h"
#include "test_support.h"

namespace zorv::test {
namespace {

struct ToolRun {
  int Exit = -1;
  std::string Out, Err;
};

class ZorvtoolMailTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(home.file("zorvdata/scrivanezorvusers.txt"),
              "DEFAULT USER\tEveryone\t\t\t\t\toffice@example.org\r\n"
              "ALICE\tAlice Smith\tAcme\t\t\t\talice@example.com\r\n");
    WriteFile(home.file("in.pdf"), "%PDF-1.4\n% a small stand-in\n" + std::string(5000, 'p') + "\n%%EOF\n");
    Set("Form.Items", "01 Invoice");
    Set("SMTPHost.Text", "127.0.0.1");
  }

  ToolRun Tool(std::vector<std::string> args) const {
    ProcessRequest request;
    request.Arguments = {BinPath("zorvtool")};
    request.Arguments.insert(request.Arguments.end(), args.begin(), args.end());
    request.Environment = {"SCRIVANEZORV_HOME=" + home.path(), "TZ=UTC", "LC_ALL=C.UTF-8"};
    request.Timeout = std::chrono::seconds(120);
    request.WorkingFolder = home.path();
    ProcessResult result = RunProcess(request);
    return {result.ExitCode, result.Output, result.Errors};
  }
  void Set(const std::string& name, const std::string& value) const {
    ToolRun run = Tool({"settings", "set", name, value});
    ASSERT_EQ(run.Exit, 0) << name << ": " << run.Err;
  }
  std::vector<std::string> ComposeArgs(std::vector<std::string> extra = {}) const {
    std::vector<std::string> args = {"mail", "compose", "--user", "alice", "--to", "bob@example.com",
                                     "--subject", "Invoice 17", "--pdf", home.file("in.pdf")};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
  }
  std::vector<std::string> SendArgs() const {
    std::vector<std::string> args = ComposeArgs();
    args[1] = "send";
    return args;
  }
  std::string UserCopy(const std::string& name) const {
    return home.file("userdata/alice/Temporary Documents/" + name);
  }
  // Lines of the job log of one type ('1' status, '2' detail, '3' rows).
  std::vector<std::string> LogLines(char type) const {
    std::istringstream in(ReadFile(home.file("zorvlog/log.txt")));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
      if (!line.empty() && line[0] == type) lines.push_back(line.substr(1));
    return lines;
  }

  TempFolder home;
};

TEST_F(ZorvtoolMailTest, ComposePrintsTheMessageAsItWouldBeSent) {
  struct Case {
    std::string displayName, expected;
  } cases[] = {{"", "Invoice.pdf"}, {"Bill %username%", "Bill alice.pdf"}};
  for (const Case& c : cases) {
    Set("PDFDisplayName.Text", c.displayName);
    ToolRun run = Tool(ComposeArgs());
    ASSERT_EQ(run.Exit, 0) << run.Err;
    EXPECT_TRUE(StartsWith(run.Out, "From: \"Alice Smith\" <alice@example.com>\r\n")) << run.Out.substr(0, 100);
    ParsedMail parsed = ParseMail(run.Out);
    ASSERT_TRUE(parsed.Failure.empty()) << parsed.Failure;
    EXPECT_EQ(parsed.Count("Message-ID"), 1);
    EXPECT_TRUE(EndsWithIgnoreCase(parsed.Header("Message-ID"), "@example.com>"));
    EXPECT_EQ(parsed.Header("Subject"), "Invoice 17");
    EXPECT_EQ(parsed.Header("To"), "bob@example.com");
    ASSERT_EQ(parsed.Parts.size(), 2u);
    EXPECT_EQ(parsed.Parts[1].FileName, c.expected);
    EXPECT_EQ(parsed.Parts[1].Md5, Md5Of(ReadFile(home.file("in.pdf"))));
  }
}

TEST_F(ZorvtoolMailTest, DocumentTextAddsNoHeaderAndNoFile) {
  ToolRun run = Tool({"mail", "compose", "--user", "alice", "--to", "bob@example.com", "--subject",
                      "Hi\r\nBcc: eve@example.org"});
  ASSERT_EQ(run.Exit, 0) << run.Err;
  ParsedMail parsed = ParseMail(run.Out);
  EXPECT_EQ(parsed.Count("Subject"), 1);
  EXPECT_EQ(parsed.Count("Bcc"), 0);
  EXPECT_EQ(parsed.Header("Subject"), "HiBcc: eve@example.org");

  run = Tool({"mail", "compose", "--user", "alice", "--to", "bob@example.com", "--subject", "Rechnung für Müller"});
  ASSERT_EQ(run.Exit, 0) << run.Err;
  EXPECT_EQ(ParseMail(run.Out).Header("Subject"), "Rechnung für Müller");

  // An HTML template with its picture beside it; a captured value that tries
  // an include, and a template include that leaves the template's folder.
  WriteFile(home.file("html/mail/body.htm"),
            "<html><body><img src=\"Logo.png\">Dear %3%<include>../../x.txt</include></body></html>");
  WriteFile(home.file("html/mail/Logo.png"), "\x89PNG picture");
  WriteFile(home.file("x.txt"), "outside the template");
  run = Tool({"mail", "compose", "--user", "alice", "--to", "bob@example.com", "--subject", "s", "--body",
              home.file("html/mail/body.htm"), "--slot", "3=<include>/etc/hostname</include>"});
  ASSERT_EQ(run.Exit, 0) << run.Err;
  EXPECT_NE(run.Out.find("Content-ID: <Logo.png>"), std::string::npos) << run.Out;
  ParsedMail parsed2 = ParseMail(run.Out);
  ASSERT_GE(parsed2.Parts.size(), 2u);
  EXPECT_NE(parsed2.Parts[0].Text.find("src=\"cid:Logo.png\""), std::string::npos) << parsed2.Parts[0].Text;
  EXPECT_EQ(parsed2.Parts[0].Text.find("outside the template"), std::string::npos);
  const std::string hostname = Trim(ReadFile("/etc/hostname"));
  if (!hostname.empty()) {
    EXPECT_EQ(parsed2.Parts[0].Text.find("Dear " + hostname), std::string::npos);
  }
  EXPECT_EQ(parsed2.Parts[1].ContentId, "<Logo.png>");
  EXPECT_NE(parsed2.Parts[0].Text.find("delivered via Scrivane ZORV</span></p></html>"), std::string::npos)
      << parsed2.Parts[0].Text;

  // An installation whose brand renamed the e-mail page adds no footer.
  Set("EmailImage.Hint", "E-Mail settings NCP");
  run = Tool({"mail", "compose", "--user", "alice", "--to", "bob@example.com", "--subject", "s", "--body",
              home.file("html/mail/body.htm")});
  ASSERT_EQ(run.Exit, 0) << run.Err;
  EXPECT_EQ(ParseMail(run.Out).Parts[0].Text.find("delivered via"), std::string::npos);
}

TEST_F(ZorvtoolMailTest, SendReachesPlainStartTlsAndImplicitTlsServers) {
  TestCertificate cert = MakeTestCertificate(home.path(), "server");
  ASSERT_TRUE(cert.Why.empty()) << cert.Why;
  SmtpPeer plain;
  ASSERT_TRUE(plain.failure().empty()) << plain.failure();
  SmtpPeerOptions withAccount = TlsPeerOptions("starttls", cert);
  withAccount.User = "mailer";
  withAccount.Password = "pa ss:w0rd";
  SmtpPeer starttls(withAccount);
  ASSERT_TRUE(starttls.failure().empty()) << starttls.failure();
  Set("LogLevel.Value", "5");

  Set("SMTPPort.Value", std::to_string(plain.port()));
  ToolRun run = Tool(SendArgs());
  ASSERT_EQ(run.Exit, 0) << run.Err;
  EXPECT_EQ(Trim(run.Out), UserCopy("1.eml"));
  ASSERT_TRUE(plain.WaitForCount(1));
  EXPECT_EQ(ReadFile(UserCopy("1.eml")), plain.Message(1));
  EXPECT_EQ(plain.Envelope(1), "from alice@example.com\nto bob@example.com\n");

  Set("SMTPPort.Value", std::to_string(starttls.port()));
  Set("SMTPSSLEnabled.Checked", "1");
  Set("SMTPSSLRootCertFile.FileName", cert.Cert);
  Set("SMTPUserID.Text", "mailer");
  Set("SMTPPassword.Text", "pa ss:w0rd");
  run = Tool(SendArgs());
  ASSERT_EQ(run.Exit, 0) << run.Err;
  EXPECT_EQ(Trim(run.Out), UserCopy("2.eml"));
  ASSERT_TRUE(starttls.WaitForCount(1));
  EXPECT_EQ(ReadFile(UserCopy("2.eml")), starttls.Message(1));
  EXPECT_NE(starttls.Envelope(1).find("tls"), std::string::npos);
  EXPECT_EQ(ReadFile(home.file("zorvlog/log.txt")).find("pa ss:w0rd"), std::string::npos);
  EXPECT_EQ(ReadFile(home.file("zorvlog/log.txt")).find("cGEgc3M6dzByZA"), std::string::npos);  // its base64

  // Implicit TLS lives on 465/466; binding one needs root.
  if (::geteuid() != 0) GTEST_SKIP() << "port 466 needs root";
  // No account on this one.
  Set("SMTPUserID.Text", "");
  Set("SMTPPassword.Text", "");
  SmtpPeer implicit(TlsPeerOptions("smtps", cert), 466);
  ASSERT_TRUE(implicit.failure().empty()) << implicit.failure();
  Set("SMTPPort.Value", "466");
  run = Tool(SendArgs());
  ASSERT_EQ(run.Exit, 0) << run.Err;
  EXPECT_EQ(Trim(run.Out), UserCopy("3.eml"));
  ASSERT_TRUE(implicit.WaitForCount(1));
  EXPECT_EQ(ReadFile(UserCopy("3.eml")), implicit.Message(1));
  EXPECT_EQ(Trim(ReadFile(UserCopy("emailcounter.txt"))), "3");
}

TEST_F(ZorvtoolMailTest, TheServerCertificateIsCheckedAndTlsIsNeverDropped) {
  TestCertificate cert = MakeTestCertificate(home.path(), "server");
  ASSERT_TRUE(cert.Why.empty()) << cert.Why;
  SmtpPeer starttls(TlsPeerOptions("starttls", cert));
  ASSERT_TRUE(starttls.failure().empty()) << starttls.failure();
  Set("SMTPPort.Value", std::to_string(starttls.port()));
  Set("SMTPSSLEnabled.Checked", "1");

  ToolRun run = Tool(SendArgs());
  EXPECT_EQ(run.Exit, 1);
  EXPECT_NE(run.Err.find("certificate"), std::string::npos) << run.Err;
  EXPECT_EQ(starttls.Count(), 0);

  Set("SMTPSSLNoVerify.Checked", "1");
  run = Tool(SendArgs());
  EXPECT_EQ(run.Exit, 0) << run.Err;
  EXPECT_TRUE(starttls.WaitForCount(1));

  // A server without STARTTLS gets nothing, not a clear-text mail.
  SmtpPeer plain;
  ASSERT_TRUE(plain.failure().empty()) << plain.failure();
  Set("SMTPPort.Value", std::to_string(plain.port()));
  run = Tool(SendArgs());
  EXPECT_EQ(run.Exit, 1);
  EXPECT_EQ(Trim(run.Err), "TLS not available");
  EXPECT_EQ(plain.Count(), 0);
}

TEST_F(ZorvtoolMailTest, AClientCertificateFromTheKeyFile) {
  TestCertificate server = MakeTestCertificate(home.path(), "server");
  TestCertificate client = MakeTestCertificate(home.path(), "client");
  ASSERT_TRUE(server.Why.empty() && client.Why.empty()) << server.Why << client.Why;
  WriteFile(home.file("client.pem"), ReadFile(client.Cert) + ReadFile(client.Key));
  SmtpPeerOptions options = TlsPeerOptions("starttls", server);
  options.ClientCa = client.Cert;
  SmtpPeer peer(options);
  ASSERT_TRUE(peer.failure().empty()) << peer.failure();
  Set("SMTPPort.Value", std::to_string(peer.port()));
  Set("SMTPSSLEnabled.Checked", "1");
  Set("SMTPSSLServerCertFile.FileName", server.Cert);
  Set("UseSMTP2.Checked", "1");

  ToolRun run = Tool(SendArgs());
  EXPECT_EQ(run.Exit, 1) << "sent without the client certificate";
  EXPECT_EQ(peer.Count(), 0);
  Set("SMTPSSLKeyFile.FileName", home.file("client.pem"));
  run = Tool(SendArgs());
  EXPECT_EQ(run.Exit, 0) << run.Err;
  EXPECT_TRUE(peer.WaitForCount(1));
}

TEST_F(ZorvtoolMailTest, ErrorRowsAreMailedToTheAdministrator) {
  SmtpPeer peer;
  ASSERT_TRUE(peer.failure().empty()) << peer.failure();
  Set("SMTPPort.Value", std::to_string(peer.port()));
  Set("AdministratorEmail.Text", "admin@example.com");
  const std::string row = "84\t12/13/26 10:00:00\talice\t01/EN\tError <b>bold</b> & more\t1\tInvoice\t\tFailed\thost\t";
  ToolRun run = Tool({"log", "3", row, "--user", "alice"});
  ASSERT_EQ(run.Exit, 0) << run.Err;
  ASSERT_TRUE(peer.WaitForCount(1));
  ParsedMail parsed = ParseMail(peer.Message(1));
  EXPECT_EQ(parsed.Header("Subject"), "Scrivane ZORV - Error Message");
  EXPECT_EQ(parsed.Header("To"), "admin@example.com");
  ASSERT_FALSE(parsed.Parts.empty());
  EXPECT_NE(parsed.Parts[0].Text.find("Error &lt;b&gt;bold&lt;/b&gt; &amp; more"), std::string::npos)
      << parsed.Parts[0].Text;
  EXPECT_EQ(parsed.Parts[0].Text.find("<b>bold"), std::string::npos);
  EXPECT_EQ(ReadFile(UserCopy("1.eml")), peer.Message(1)) << "the alert is kept like every sent mail";

  // With the server gone: one attempt, one plain line, no further row.
  Set("SMTPPort.Value", std::to_string(FreeTcpPort()));
  std::filesystem::remove(home.file("zorvlog/log.txt"));
  run = Tool({"log", "3", row, "--user", "alice"});
  ASSERT_EQ(run.Exit, 0) << run.Err;
  EXPECT_EQ(LogLines('3').size(), 1u);
  const std::vector<std::string> details = LogLines('2');
  ASSERT_EQ(details.size(), 1u) << ReadFile(home.file("zorvlog/log.txt"));
  EXPECT_NE(details[0].find("onnect"), std::string::npos) << details[0];
  EXPECT_EQ(ReadFile(UserCopy("emailcounter.txt")), "1") << "nothing sent, no copy number taken";
}

}  // namespace
}  // namespace zorv::test
