// The viewer as its user runs it, taking the work job processes hand over:
// print jobs on a private CUPS scheduler, mails opened in the mail program
// or sent through the user's account, and the logon test.
#include <gtest/gtest.h>

#include <filesystem>

#include "pdf_fixtures.h"
#include "peers/private_cupsd.h"
#include "peers/smtp_peer.h"
#include "viewer/gui/viewer_script_run.h"

namespace zorv::test {
namespace {

namespace fs = std::filesystem;

class ViewerJobsScript : public ::testing::Test {
 protected:
  ProcessResult Run(const std::vector<std::string>& lines, const std::vector<std::string>& environment = {}) {
    ProcessRequest request = home_.Request(lines, {"show"});
    request.Environment.insert(request.Environment.end(), environment.begin(), environment.end());
    return RunProcess(request);
  }
  std::string User(const std::string& path) const { return home_.UserFolder() + "/" + path; }
  ViewerHome home_;
};

TEST_F(ViewerJobsScript, ACommandJobPrintsOnTheUsersPrinterAndTray) {
  PrivateCupsd cups;
  if (!cups.failure().empty()) GTEST_SKIP() << cups.failure();
  ASSERT_TRUE(cups.AddDriverQueue("Front", "Front desk", kTrayPpd));
  ASSERT_EQ(Run({"quit"}, {"CUPS_SERVER=" + cups.socket()}).ExitCode, 0);  // makes the user's folder
  WriteFile(User("ScrivaneZORVView.ini"),
            "[TForm1]\r\nPrinter2_Text=Front\r\nPrinterListTray2_Text=Tray 2 - Landscape (3)\r\n");
  fs::create_directories(User("Print"));
  WriteFile(User("Print/000001.pdf"), EmptyPagesPdf(1));
  WriteFile(User("Print/000001.txt"), "-ghostscript \"../common/gswin32x.exe\" -color -printer \"Front[2]\" -title "
                                      "\"Invoice 42\" -copies 2 \"Print/000001.pdf\"\r\n");
  const ProcessResult r =
      Run({"wait 2500", "dump PrinterListTray2.currentText", "quit"}, {"CUPS_SERVER=" + cups.socket()});
  EXPECT_EQ(r.Output, "PrinterListTray2.currentText=Tray 2 - Landscape (3)\n") << r.Errors;
  PrivateCupsd::CapturedJob job;
  ASSERT_TRUE(cups.WaitForJob(1, job));
  EXPECT_EQ(job.Copies, "2");
  EXPECT_NE(job.Options.find("InputSlot=Tray2"), std::string::npos) << job.Options;
  EXPECT_NE(job.Options.find("orientation-requested=4"), std::string::npos) << job.Options;
  EXPECT_FALSE(fs::exists(User("Print/000001.txt")));
  EXPECT_FALSE(fs::exists(User("Print/000001.pdf")));
}

TEST_F(ViewerJobsScript, AMailOpensInTheMailProgramOrGoesOutThroughTheAccount) {
  SmtpPeer smtp;
  if (!smtp.failure().empty()) GTEST_SKIP() << smtp.failure();
  ASSERT_EQ(Run({"quit"}).ExitCode, 0);
  fs::create_directories(User("MapiMail/0000000000001"));
  WriteFile(User("MapiMail/0000000000001/Invoice 42.pdf"), "%PDF-1.4");
  WriteFile(User("MapiMail/0000000000001/MapiMail.txt"),
            "[too]\r\nbob@example.com\r\n[subject]\r\nInvoice 42\r\n[attach]\r\nInvoice 42.pdf\r\n[text]\r\nHi\r\n[store]\r\n");
  ProcessResult r = Run({"wait 2500", "quit"});
  const std::string kept = User("Temporary Documents/0000000000001/Invoice 42.pdf");
  EXPECT_EQ(r.Output, "SHELL compose --utf8 --subject Invoice 42 --body Hi\\n --attach " + kept + " bob@example.com\n")
      << r.Errors;
  EXPECT_TRUE(fs::exists(kept));
  EXPECT_FALSE(fs::exists(User("MapiMail/0000000000001")));

  fs::create_directories(User("MapiMail/0000000000002"));
  WriteFile(User("MapiMail/0000000000002/MapiMail.txt"),
            "[too]\r\ncarol@example.com\r\n[subject]\r\nSent\r\n[text]\r\nHi\r\n[send]\r\n");
  // The account is there before the first pump.
  const std::string server = "smtp://127.0.0.1:" + std::to_string(smtp.port());
  WriteFile(User("ScrivaneZORVView.ini"), "[TForm1]\r\nMailAddress_Text=alice@example.com\r\nSMTPServer_Text=" + server + "\r\n");
  r = Run({"page 4", "dump Logon.enabled", "dblclick Img24", "dump Logon.enabled", "set MailUser alice",
           "click Logon", "wait 2500", "quit"});
  EXPECT_EQ(r.Output, "Logon.enabled=false\nLogon.enabled=true\nPROMPT info: Logon successful!\n") << r.Errors;
  ASSERT_TRUE(smtp.WaitForCount(1));
  EXPECT_EQ(smtp.Count(), 1);
  EXPECT_NE(smtp.Envelope(1).find("to carol@example.com"), std::string::npos);
  EXPECT_FALSE(fs::exists(User("MapiMail/0000000000002")));
  const std::string ini = ReadFile(User("ScrivaneZORVView.ini"));
  EXPECT_NE(ini.find("MailUser_Text=alice"), std::string::npos) << "saved after the logon test: " << ini;
}

TEST_F(ViewerJobsScript, WithNeitherAccountNorMailProgramTheLogonFails) {
  TempFolder xdg;
  const ProcessResult r = Run({"page 4", "dblclick Img24", "click Logon", "quit"},
                              {"XDG_DATA_HOME=" + xdg.path(), "XDG_CONFIG_HOME=" + xdg.path(),
                               "XDG_DATA_DIRS=" + xdg.path(), "DISPLAY=:99"});
  EXPECT_EQ(r.Output.rfind("PROMPT error: Failed to logon.\\r\\n\\r\\n", 0), 0u) << r.Output << r.Errors;
}

}  // namespace
}  // namespace zorv::test
