// The fax gateway's window driven by scripts, as a user works it: the start
// modes and the engine lock, Save, mailing through a real SMTP server.
#include <signal.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "common/text/text_helpers.h"
#include "faxgateway/gui/gateway_script_run.h"
#include "peers/smtp_peer.h"
#include "platform/faxqueue/fax_queue.h"

namespace zorv::test {
namespace {

// Runs the gateway program as a child process, mostly with a list of script commands, and checks
// what its dump commands print, its exit code and the files it leaves. Each test has its own
// GatewayHome, which WriteSettings and Queue fill before the program starts, as it finds its
// settings and faxes there. Scripts that end in "quit" are run to their end; those that end in a
// long wait keep a window open while the test acts beside it, and that window is then killed.
std::string Queue(const GatewayHome& home, const std::string& number, const std::string& subject) {
  WriteFile(home.File("page.tif"), "II*\x01" "fax image");
  faxqueue::FaxJob job;
  job.RecipientNumber = number;
  job.Priority = 1;
  job.Subject = subject;
  job.Sender.Email = "alice@example.com";
  std::string error;
  const std::string id =
      faxqueue::SubmitFaxJob(home.File("zorvfaxqueue"), job, home.File("page.tif"), faxqueue::Clock::now(), error);
  EXPECT_FALSE(id.empty()) << error;
  return id;
}

// Replaces the whole file, so a second call also brings back the clear password. LaterVersion_Text
// and the [Other] section are there to show that Save keeps entries it does not write itself.
void WriteSettings(const GatewayHome& home, int port) {
  WriteFile(home.File("zorvdata/ScrivaneT37.ini"),
            "[TForm1]\r\nT37EmailAddressTo_Text=%faxnumber%@fax.example.com\r\nT37DefaultCountryCode_Text=31\r\n"
            "T37EmailSubject_Text=%subject%\r\n"
            "T37SMTPHost_Text=127.0.0.1\r\nT37SMTPPort_Value=" + std::to_string(port) +
            "\r\nT37SMTPPassword_Text=Clear-Pw-7\r\nLaterVersion_Text=kept\r\n[Other]\r\nX=1\r\n");
}

TEST(GatewayWindow, ShowsItsTitleAndSaveWaitsForARealEdit) {
  GatewayHome home;
  WriteSettings(home, 25);
  // Ticking T37RemoveCountryCode leaves Save disabled, and so does the test number; only the
  // changed host enables it. The tick still takes effect at once: the test result is 0201234567
  // and not +31201234567. The click then saves tick and host together and disables Save again.
  const ProcessResult run = RunProcess(home.Request({
      "dump Form1.windowTitle",
      "dump SaveInstallation.enabled",
      "set T37RemoveCountryCode 1",
      "dump SaveInstallation.enabled",
      "set T37TestNumber 020 1234567",
      "dump T37TestResult.text",
      "dump T37SMTPPassword",
      "set T37SMTPHost mail.example.com",
      "dump SaveInstallation.enabled",
      "click SaveInstallation",
      "dump SaveInstallation.enabled",
      "quit",
  }));
  EXPECT_EQ(run.ExitCode, 0) << run.Output << run.Errors;
  // The whole output is compared, not searched, so any extra line would fail the test too. The
  // password field shows only as ***.
  EXPECT_EQ(run.Output,
            "Form1.windowTitle=Scrivane ZORV® - T.37 Fax Gateway\n"
            "SaveInstallation.enabled=false\n"
            "SaveInstallation.enabled=false\n"
            "T37TestResult.text=0201234567\n"
            "T37SMTPPassword=***\n"
            "SaveInstallation.enabled=true\n"
            "SaveInstallation.enabled=false\n");
  const std::string saved = ReadFile(home.File("zorvdata/ScrivaneT37.ini"));
  EXPECT_NE(saved.find("T37SMTPHost_Text=mail.example.com\r\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("T37RemoveCountryCode_Checked=True\r\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("LaterVersion_Text=kept\r\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("[Other]\r\nX=1\r\n"), std::string::npos) << saved;
  // WriteSettings stored this password in clear, so the run must have rewritten it; the mode
  // checked below belongs to the same file.
  EXPECT_EQ(saved.find("Clear-Pw-7"), std::string::npos) << saved;
  EXPECT_EQ(run.Output.find("Clear-Pw-7"), std::string::npos);
  struct stat st {};
  ASSERT_EQ(::stat(home.File("zorvdata/ScrivaneT37.ini").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(GatewayWindow, OneProcessHoldsTheGatewayWindowOrHeadless) {
  GatewayHome home;
  std::string error;
  // The long wait keeps this window, and with it the gateway lock, alive while the other processes
  // are tried.
  ChildProcess window = ChildProcess::Start(home.Request({"dump Form1.windowTitle", "wait 60000"}), error);
  ASSERT_TRUE(window.started()) << error;
  // Waits until the window has printed its title. Without this the headless process could start
  // first and take the gateway itself.
  ASSERT_NE(OutputUntil(window, "Form1.windowTitle=").find("T.37"), std::string::npos);

  // Headless beside it: the holder named, nothing changed.
  ProcessRequest headless = home.Request({}, {BinPath("ScrivaneT37"), "--headless"});
  const ProcessResult refused = RunProcess(headless);
  EXPECT_EQ(refused.ExitCode, 1);
  // The message must name the holder by process number and, as checked next, by its kind: window.
  EXPECT_NE(refused.Errors.find("The fax gateway is running already (process " + std::to_string(window.pid()) + ", "),
            std::string::npos)
      << refused.Errors;
  EXPECT_NE(refused.Errors.find(", window)"), std::string::npos) << refused.Errors;

  // ScrivaneT37 on a desktop is the window: a second one in the session
  // brings up the first and ends with 0.
  const ProcessResult second = RunProcess(home.Request({"dump Form1.windowTitle"}, {BinPath("ScrivaneT37")}));
  EXPECT_EQ(second.ExitCode, 0) << second.Errors;
  EXPECT_EQ(second.Output, "") << "the second window never ran its script";

  // After kill -9 the lock is gone with the process.
  ::kill(window.pid(), SIGKILL);
  // Wait returns once the killed process is gone, so the next start cannot meet a holder that is
  // still ending.
  window.Wait();
  const ProcessResult after = RunProcess(home.Request({"dump Form1.windowTitle", "quit"}));
  EXPECT_EQ(after.ExitCode, 0) << after.Errors;
  EXPECT_NE(after.Output.find("Form1.windowTitle="), std::string::npos);
}

TEST(GatewayWindow, MailsAFaxAndShowsAServerThatIsDown) {
  SmtpPeer smtp;
  ASSERT_EQ(smtp.failure(), "");
  GatewayHome home;
  WriteSettings(home, smtp.port());
  // The subject contains markup and an entity, so a list that rendered its text would show
  // something other than what was typed.
  Queue(home, "020 1234567", "<b>Q</b> &amp;");
  // The script waits until the list has its first row, the result of the poll, and then prints row
  // 0, column 3, the log text.
  const ProcessResult mailed = RunProcess(home.Request({"until ListView1.rowCount=1", "dump ListView1:0,3", "quit"}));
  EXPECT_EQ(mailed.ExitCode, 0) << mailed.Output << mailed.Errors;
  EXPECT_NE(mailed.Output.find("ListView1:0,3=Fax sent from alice@example.com to +31201234567@fax.example.com"),
            std::string::npos)
      << mailed.Output;
  EXPECT_NE(mailed.Output.find("subject <b>Q</b> &amp;"), std::string::npos) << "shown as typed: " << mailed.Output;
  EXPECT_EQ(smtp.Count(), 1);

  // No server on the port: the status bar says why, the fax stays queued.
  WriteSettings(home, FreeTcpPort());
  Queue(home, "020 7654321", "second");
  // This is a new process whose list starts empty, so its first row belongs to the failed attempt,
  // and the status bar can be read after it.
  const ProcessResult down = RunProcess(home.Request({"until ListView1.rowCount=1", "dump StatusBar1.text", "quit"}));
  EXPECT_EQ(down.ExitCode, 0) << down.Output << down.Errors;
  EXPECT_TRUE(StartsWith(down.Output, "StatusBar1.text=Error: ")) << down.Output;
  EXPECT_EQ(faxqueue::ListFaxJobs(home.File("zorvfaxqueue")).size(), 1u);
}

TEST(GatewayWindow, ASlowServerHoldingAPollDoesNotHoldTheWindow) {
  SmtpPeerOptions options;
  // The server stops answering at the recipient command, so the poll cannot finish for as long as
  // the hold lasts.
  options.HoldFirst = "rcpt";
  SmtpPeer smtp(options);
  ASSERT_EQ(smtp.failure(), "");
  GatewayHome home;
  WriteSettings(home, smtp.port());
  Queue(home, "020 1234567", "held");
  std::string error;
  // The short wait lets the poll begin before the script edits the test number. The result can be
  // printed only if the window still handles events while the poll is stuck.
  ChildProcess window = ChildProcess::Start(
      home.Request({"wait 200", "set T37TestNumber 0201234567", "dump T37TestResult.text", "wait 60000"}), error);
  ASSERT_TRUE(window.started()) << error;
  ASSERT_TRUE(smtp.WaitForHold());
  // The hold is confirmed before this, and the limit of 10 seconds is far below the script's
  // closing wait, so a blocked window shows as missing output.
  const std::string output = OutputUntil(window, "T37TestResult.text=", std::chrono::seconds(10));
  EXPECT_NE(output.find("T37TestResult.text=+31201234567"), std::string::npos) << output;
  ::kill(window.pid(), SIGKILL);
  window.Wait();
}

}  // namespace
}  // namespace zorv::test
