// The E-mail, SMS, Fax and Users tabs as their users meet them: script runs
// of scrivanezorv on a fresh program folder, with a real mail server.
#include <filesystem>

#include <gtest/gtest.h>

#include "common/process/process_runner.h"
#include "console/gui/console_script_run.h"
#include "core/tables/users_table.h"
#include "peers/smtp_peer.h"
#include "test_support.h"

namespace zorv::test {
namespace {

namespace fs = std::filesystem;

class DeliverySetupScript : public ::testing::Test {
 protected:
  ProcessResult Run(const std::vector<std::string>& lines) {
    return RunProcess(
        ConsoleScriptRequest(home_.path(), scripts_, lines, {"CUPS_SERVER=" + scripts_.file("none.sock")}));
  }
  std::string Setting(const std::string& name) {
    ProcessRequest request;
    request.Arguments = {BinPath("zorvtool"), "settings", "get", name};
    request.Environment = {"SCRIVANEZORV_HOME=" + home_.path()};
    return RunProcess(request).Output;
  }

  TempFolder home_, scripts_;
};

TEST_F(DeliverySetupScript, TheConnectionTestSendsOneMailOverTls) {
  const TestCertificate cert = MakeTestCertificate(scripts_.path(), "server");
  ASSERT_TRUE(cert.Why.empty()) << cert.Why;
  SmtpPeerOptions options = TlsPeerOptions("starttls", cert);
  options.User = "mailer";
  options.Password = "Right-Pass-1";
  SmtpPeer server(options);
  ASSERT_TRUE(server.failure().empty()) << server.failure();
  const std::vector<std::string> account = {"page 10",
                                            "set SMTPHost 127.0.0.1",
                                            "set SMTPPort " + std::to_string(server.port()),
                                            "set SMTPUserID mailer",
                                            "set SMTPSSLEnabled 1",
                                            "set SMTPSSLRootCertFile " + cert.Cert,
                                            "set TestUser a@example.com"};
  std::vector<std::string> right = account;
  right.insert(right.end(), {"set SMTPPassword Right-Pass-1", "click TestConnectionButton", "quit"});
  const ProcessResult ok = Run(right);
  EXPECT_NE(ok.Output.find("PROMPT info: SMTP Server Found,\\r\\nConnection successful!\\r\\n\\r\\nE-Mail "
                           "successfully sent to a@example.com\n"),
            std::string::npos)
      << ok.Output << ok.Errors;
  ASSERT_TRUE(server.WaitForCount(1));
  EXPECT_NE(server.Message(1).find("Subject: Scrivane ZORV test connection message"), std::string::npos);
  EXPECT_NE(server.Envelope(1).find("tls"), std::string::npos);

  std::vector<std::string> wrong = account;
  wrong.insert(wrong.end(), {"set SMTPPassword Wrong", "click TestConnectionButton", "quit"});
  const ProcessResult refused = Run(wrong);
  EXPECT_NE(refused.Output.find("PROMPT error: Failed to Connect!\\r\\n("), std::string::npos) << refused.Output;
  EXPECT_EQ(server.Count(), 1);
}

TEST_F(DeliverySetupScript, MethodsFaxListsPreviewsAndTheFooterSwitch) {
  const ProcessResult r = Run({"page 10", "click UseMapiMail", "dump UseSMTPMail.checked", "dump UseMapiMail.checked",
                               "click UseActiveFax", "dump UseMSFax.checked", "set MSFaxUseConversion 1",
                               "set MSFaxDefaultCountryCode 31", "set MSFaxTestNumber 020 1234567",
                               "dump testresult4.text", "click UseUsersTSID", "click TestFax",
                               "dblclick EmailImage", "dump EmailImage.toolTip", "click pagecontrol4:3",
                               "select FaxSendAt Discount period", "select FaxPriority High",
                               "click SaveInstallation", "quit"});
  EXPECT_EQ(r.ExitCode, 0) << r.Output << r.Errors;
  EXPECT_NE(r.Output.find("UseSMTPMail.checked=false\nUseMapiMail.checked=true\n"), std::string::npos) << r.Output;
  EXPECT_NE(r.Output.find("UseMSFax.checked=false\n"), std::string::npos) << r.Output;
  EXPECT_NE(r.Output.find("testresult4.text=+31201234567\n"), std::string::npos) << r.Output;
  EXPECT_NE(r.Output.find("PROMPT info: Fax Server Found,\\r\\nConnection successful!\n"), std::string::npos)
      << r.Output;
  EXPECT_NE(ReadFile(home_.file("zorvfaxqueue/queue.ini")).find("UseDeviceTSID=0"), std::string::npos);
  EXPECT_NE(r.Output.find("EmailImage.toolTip=E-Mail settings NCP\n"), std::string::npos) << r.Output;
  EXPECT_EQ(Setting("EmailImage.Hint"), "E-Mail settings NCP\n");
  EXPECT_EQ(Setting("UseMapiMail.Checked"), "1\n");
  EXPECT_EQ(Setting("UseSMTPMail.Checked"), "0\n");
  EXPECT_NE(ReadFile(home_.file("zorvdata/scrivanezorvform01EN.ini")).find("FaxSendAt_ItemIndex=3"),
            std::string::npos);
  EXPECT_NE(ReadFile(home_.file("zorvdata/scrivanezorvform01EN.ini")).find("FaxPriority_ItemIndex=2"),
            std::string::npos);
}

TEST_F(DeliverySetupScript, AUserIsAddedAndASecondOfTheSameNameRefused) {
  const ProcessResult first = Run({"page 10", "click AddUsers", "set dbusername jsmith", "set DBEmailaddress abc",
                                   "click SaveInstallation", "quit"});
  EXPECT_EQ(first.ExitCode, 0) << first.Output << first.Errors;
  const std::string saved = ReadFile(home_.file("zorvdata/scrivanezorvusers.txt"));
  EXPECT_NE(saved.find("JSMITH\t"), std::string::npos) << saved;
  EXPECT_NE(saved.find("no.address@example.com"), std::string::npos) << saved;

  const ProcessResult second = Run({"page 10", "click AddUsers", "set dbusername jsmith", "click SaveInstallation",
                                    "dump SaveInstallation.enabled", "quit"});
  EXPECT_NE(second.Output.find("PROMPT warning: The user name JSMITH is in use already."), std::string::npos)
      << second.Output << second.Errors;
  EXPECT_NE(second.Output.find("SaveInstallation.enabled=true\n"), std::string::npos) << second.Output;
  EXPECT_EQ(ReadFile(home_.file("zorvdata/scrivanezorvusers.txt")), saved);
}

TEST_F(DeliverySetupScript, TheDefaultUserRowKeepsItsName) {
  UserRow def, other;
  def.UserName = "DEFAULT USER";
  def.FullName = "Everyone";
  other.UserName = "ANNA";
  other.FullName = "Anna";
  fs::create_directories(home_.file("zorvdata"));
  WriteFile(home_.file("zorvdata/scrivanezorvusers.txt"), UserLine(other) + "\r\n" + UserLine(def) + "\r\n");
  const ProcessResult r = Run({"page 10", "select UserLookUp DEFAULT USER", "dump NavigateUsersDelete.visible",
                               "key dbusername A", "dump dbusername.currentText", "quit"});
  EXPECT_NE(r.Output.find("NavigateUsersDelete.visible=false\n"), std::string::npos) << r.Output << r.Errors;
  EXPECT_NE(r.Output.find("PROMPT warning: You cannot change the name DEFAULT USER.\\r\\nPlease select another user "
                          "or press the + button to add a new user\n"),
            std::string::npos)
      << r.Output;
  EXPECT_NE(r.Output.find("dbusername.currentText=DEFAULT USER\n"), std::string::npos) << r.Output;
}

}  // namespace
}  // namespace zorv::test
