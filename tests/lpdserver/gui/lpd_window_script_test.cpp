// The LPD/LPR server's window driven by scripts as an administrator works
// it, with real LPD clients on loopback: accounts posted into live queues,
// hostile job names shown as text, the base folder stored at once.
#include <signal.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "common/process/process_runner.h"
#include "lpdserver/lpd_test_client.h"
#include "test_support.h"

namespace zorv::test {
namespace {

// Runs the server's window as a separate process and judges it by its output, its exit code, its
// files and its answers to LPD clients. SetUp writes the settings file before a program starts;
// Request turns script lines into a file and names it in the environment together with the shared
// home and runtime folders. A test that needs the window alive starts it with ChildProcess::Start
// and follows it through OutputUntil, then collects the rest with Wait; the others let RunProcess
// run it to its end.
class LpdWindowRun : public ::testing::Test {
 protected:
  TempFolder home, runtime, scripts;
  // Chosen here because the settings file and the test's own LPD clients must both know it.
  int port = FreeTcpPort();

  void SetUp() override {
    // Company 12 and journal 3, typed into the grid by the first test, lead to this folder.
    std::filesystem::create_directories(home.file("companies/12 - Acme/3 - Sales"));
    WriteFile(home.file("ScrivaneLPDLPRStorage.ini"), "[TForm1]\r\nScanDir_Text=" + home.file("companies") +
                                                          "\r\n[Listener]\r\nPort=" + std::to_string(port) +
                                                          "\r\nAddress=127.0.0.1\r\n");
  }

  ProcessRequest Request(const std::vector<std::string>& lines, std::vector<std::string> program = {}) {
    // Static, so that two requests of one test get different files, such as script1.txt and
    // script2.txt: the second must not overwrite the script of a window still running.
    static int count = 0;
    const std::string script = scripts.file("script" + std::to_string(++count) + ".txt");
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    WriteFile(script, text);
    ProcessRequest request;
    request.Arguments = program.empty() ? std::vector<std::string>{BinPath("zorvlpdserver")} : program;
    request.Environment = {"SCRIVANEZORV_HOME=" + home.path(), "QT_QPA_PLATFORM=offscreen",
                           "ZORV_LPD_SCRIPT=" + script, "XDG_RUNTIME_DIR=" + runtime.path()};
    request.Timeout = std::chrono::seconds(60);
    return request;
  }

  // Collects output in slices of up to 200 ms until the text turns up or 30 seconds are over. What
  // was read is returned in both cases, so the caller has to check it. It can end right behind the
  // text, before the rest of that line has come.
  static std::string OutputUntil(ChildProcess& child, const std::string& text) {
    std::string output;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (output.find(text) == std::string::npos && std::chrono::steady_clock::now() < deadline)
      output += child.ReadAvailableOutput(std::chrono::milliseconds(200));
    return output;
  }
};

// The script posts an account, then waits three seconds; in that time the test queries the new
// queue and sends it a job. Only afterwards is the log box dumped, so the job's lines are in it.
TEST_F(LpdWindowRun, APostedAccountIsALiveQueueAndAJobNameIsShownAsText) {
  std::string error;
  ChildProcess window = ChildProcess::Start(Request({
                                                "click nbInsert",
                                                "set UserTable:0,0 Q",
                                                "set UserTable:0,1 In-Secret-1",
                                                "set UserTable:0,8 12",
                                                "set UserTable:0,9 3",
                                                "click nbPost",
                                                "dump UserTable:0,1",
                                                "dump UserTable:0,12",
                                                "wait 3000",
                                                "dump RichEdit1.plainText",
                                                "quit",
                                            }),
                                            error);
  ASSERT_TRUE(window.started()) << error;
  const std::string posted = OutputUntil(window, "UserTable:0,12=");
  // Column 1 is dumped before column 12, so its line is complete once the text waited for has been
  // seen. The typed value must come out as asterisks.
  EXPECT_NE(posted.find("UserTable:0,1=***\n"), std::string::npos) << posted;
  // Its queue answers at once: no SIGHUP needed.
  LpdTestClient client(port);
  ASSERT_TRUE(client.connected());
  client.Send(std::string("\x03Q\n"));
  EXPECT_EQ(client.ReadToClose(), "ready");
  // Were the job name taken as markup, the box's plain text would hold a bare Q; the tags survive
  // only when it is inserted as text.
  SendLpdJob(port, "Q", "Hhost\nPalice\nJ<b>Q</b>\nldfA001host\n", "data");
  const ProcessResult ended = window.Wait();
  // The part read while waiting is put in front of the rest, so the checks below see the whole
  // run.
  const std::string output = posted + ended.Output;
  EXPECT_EQ(ended.ExitCode, 0) << output << ended.Errors;
  EXPECT_NE(output.find("UserTable:0,12=12 - Acme/3 - Sales"), std::string::npos) << output;
  EXPECT_NE(output.find("JobName: <b>Q</b>"), std::string::npos) << output;
  EXPECT_NE(ended.Errors.find("JobName: <b>Q</b>"), std::string::npos) << ended.Errors;
  // The script types only the numbers 12 and 3, so the name Acme in the table comes from the
  // folder found at the post.
  const std::string table = ReadFile(home.file("ScrivaneLPDUsers.txt"));
  EXPECT_NE(table.find(",Acme,"), std::string::npos) << table;
  EXPECT_EQ(output.find("In-Secret-1"), std::string::npos);
  EXPECT_EQ(ended.Errors.find("In-Secret-1"), std::string::npos);
}

// Row 1 is R. Renaming it to Q meets the row above, and R R holds a blank, so both posts are
// refused; the cancel then brings R back. The answer for the folder prompt is given before the
// click that opens it.
TEST_F(LpdWindowRun, RefusedIdsChangeNothingAndTheBaseFolderIsStoredAtOnce) {
  WriteFile(home.file("ScrivaneLPDUsers.txt"), "GUID,DOCUMENTS\r\nQ,4\r\nR,0\r\n");
  const std::string before = ReadFile(home.file("ScrivaneLPDUsers.txt"));
  const ProcessResult run = RunProcess(Request({
      "set UserTable:1,0 Q",
      "click nbPost",
      "set UserTable:1,0 R R",
      "click nbPost",
      "click nbCancel",
      "dump UserTable:1,0",
      "choose /srv/c",
      "click OpenFolderBtn",
      "quit",
  }));
  EXPECT_EQ(run.ExitCode, 0) << run.Output << run.Errors;
  // Compared as a whole, so an extra prompt or a missing one fails too.
  EXPECT_EQ(run.Output,
            "PROMPT error: The Queue ID Q is in use already\n"
            "PROMPT error: The Queue ID holds a blank or a control character\n"
            "UserTable:1,0=R\n"
            "PROMPT folder: Scannen vanuit map " + home.file("companies") + "\n");
  EXPECT_EQ(ReadFile(home.file("ScrivaneLPDUsers.txt")), before);
  const std::string settings = ReadFile(home.file("ScrivaneLPDLPRStorage.ini"));
  EXPECT_NE(settings.find("ScanDir_Text=/srv/c\r\n"), std::string::npos) << settings;
  // Storing the folder must leave the file's other section as it was.
  EXPECT_NE(settings.find("[Listener]\r\nPort=" + std::to_string(port)), std::string::npos) << settings;
}

// The window's script has no quit and a long wait, so the window still runs when the headless
// program starts with the same home and runtime folders. That one has to end with code 1 and name
// the window's process.
TEST_F(LpdWindowRun, HeadlessBesideTheWindowNamesItAndEnds) {
  std::string error;
  ChildProcess window = ChildProcess::Start(Request({"dump Form1.windowTitle", "wait 60000"}), error);
  ASSERT_TRUE(window.started()) << error;
  ASSERT_NE(OutputUntil(window, "Form1.windowTitle=").find("LPD/LPR"), std::string::npos);
  const ProcessResult headless = RunProcess(Request({}, {BinPath("ScrivaneLPDLPR"), "--headless"}));
  EXPECT_EQ(headless.ExitCode, 1);
  EXPECT_NE(headless.Errors.find("The LPD/LPR server is running already (process " + std::to_string(window.pid())),
            std::string::npos)
      << headless.Errors;
  ::kill(window.pid(), SIGTERM);
  const ProcessResult ended = window.Wait();
  EXPECT_EQ(ended.ExitCode, 0) << "SIGTERM stops the server as the tray's Close does";
}

}  // namespace
}  // namespace zorv::test
