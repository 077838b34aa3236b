// The viewer as its users start it: its window, its edition by start name,
// one viewer per user folder across sessions and within one, its stop.
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "common/files/file_lock.h"
#include "core/startup/branding.h"
#include "viewer/viewer_lock.h"
#include "viewer/gui/viewer_script_run.h"

namespace zorv::test {
namespace {

namespace fs = std::filesystem;

const std::string kTitle = "Scrivane ZORV\xC2\xAE Client - User : ";

class ViewerScriptTest : public ::testing::Test {
 protected:
  ProcessResult Run(const std::vector<std::string>& lines, const std::vector<std::string>& arguments = {},
                    int session = 1) {
    return RunProcess(home_.Request(lines, arguments, session));
  }
  // A viewer left running in `session` after its first dump.
  ChildProcess StartFirst(int session, const std::vector<std::string>& lines = {"dump Form1.windowTitle"}) {
    std::string error;
    ChildProcess child = ChildProcess::Start(home_.Request(lines, {}, session), error);
    EXPECT_TRUE(child.started()) << error;
    EXPECT_NE(OutputUntil(child, "\n").find("Form1.windowTitle="), std::string::npos);
    return child;
  }
  std::string Account() const { return CurrentUserName(); }

  ViewerHome home_;
};

TEST_F(ViewerScriptTest, StartedWithAParameterTheWindowShowsItsTitleAndPages) {
  const ProcessResult r = Run({"dump Form1.windowTitle", "dump Form1.minimized", "page 4",
                               "dump JvPageControl1.currentIndex", "dump ClearLog.visible", "click MainBtn",
                               "dump ClearLog.visible", "quit"},
                              {"show"});
  EXPECT_EQ(r.ExitCode, 0) << r.Errors;
  const std::string name = fs::path(home_.UserFolder()).filename().string();
  EXPECT_EQ(r.Output, "Form1.windowTitle=" + kTitle + name + " - " + BuildNumberText("") + "\nForm1.minimized=false\n"
                      "JvPageControl1.currentIndex=4\nClearLog.visible=false\nClearLog.visible=true\n");
  // The user's folder got the job's tree, and the lock stays behind, free.
  EXPECT_TRUE(fs::is_directory(home_.UserFolder() + "/Output Tray"));
  EXPECT_EQ(ReadFile(home_.LockFile()), Account() + "\r\n" + ComputerName() + "\r\n");
}

TEST_F(ViewerScriptTest, WithoutAParameterItStartsMinimisedAndItsCloseBoxKeepsItRunning) {
  const ProcessResult r = Run({"dump Form1.minimized", "tray", "dump Form1.minimized", "close",
                               "dump Form1.minimized", "dump Form1.visible", "quit"});
  EXPECT_EQ(r.ExitCode, 0) << r.Errors;
  EXPECT_EQ(r.Output, "Form1.minimized=true\nForm1.minimized=false\nForm1.minimized=true\nForm1.visible=true\n");
}

TEST_F(ViewerScriptTest, ALinkOfAnotherNameStartsThatEdition) {
  TempFolder links;
  const std::string link = links.file("ScrivaneProView");
  fs::create_symlink(BinPath("ScrivaneZORVView"), link);
  const ProcessResult r =
      RunProcess(home_.Request({"dump Form1.windowTitle", "quit"}, {"show"}, 1, link));
  EXPECT_EQ(r.ExitCode, 0) << r.Errors;
  EXPECT_EQ(r.Output.rfind("Form1.windowTitle=Scrivane PRO\xC2\xAE Client - User : ", 0), 0u) << r.Output;
  EXPECT_TRUE(fs::exists(home_.UserFolder() + "/scrivaneproview.lck"));
  EXPECT_TRUE(fs::exists(home_.UserFolder() + "/ScrivaneProView.ini"));
  EXPECT_FALSE(fs::exists(home_.UserFolder() + "/ScrivaneZORVView.ini"));
}

TEST_F(ViewerScriptTest, APrinterChosenIsKeptWhereJobsReadTheUsersPrinters) {
  ASSERT_EQ(Run({"quit"}).ExitCode, 0);  // makes the user's folder
  // A printer CUPS does not list now stays the user's choice.
  WriteFile(home_.UserFolder() + "/ScrivaneZORVView.ini", "[TForm1]\r\nPrinter2_Text=Away\r\n");
  const ProcessResult r = Run({"dump Printer2.currentText", "quit"});
  EXPECT_EQ(r.Output, "Printer2.currentText=Away\n") << r.Errors;
  EXPECT_NE(ReadFile(home_.UserFolder() + "/ScrivaneZORVView.ini").find("Printer2_Text=Away"), std::string::npos);
}

TEST_F(ViewerScriptTest, ADoubleClickedRowOpensItsOutputInTheUsersFolderOrWritesAMail) {
  ASSERT_EQ(Run({"quit"}).ExitCode, 0);
  const std::string documents = home_.UserFolder() + "/Temporary Documents/";
  WriteFile(documents + "Invoice.pdf", "%PDF");
  std::string queue;
  for (const char* row : {"77\tdate\towner\t01\tC:\\elsewhere\\Invoice.pdf\t1\ts\t\tok\tpc\tInvoice.pdf",
                          "52\tdate\towner\t01\tanna@example.org\t1\ts\t\tok\tpc\tgone.eml",
                          "55\tdate\towner\t01\t+31201234567\t1\ts\t\tok\tpc\tgone.tif",
                          "77\tdate\towner\t01\t/etc/passwd\t1\ts\t\tok\tpc\t"})
    queue += std::string("3") + row + "\r\n";
  WriteFile(home_.UserFolder() + "/log.txt", queue);
  const ProcessResult r = Run({"until ListView1.rowCount=4", "row 0", "dblclick ListView1", "row 1",
                               "dblclick ListView1", "row 2", "dblclick ListView1", "row 3", "dblclick ListView1",
                               "quit"});
  EXPECT_EQ(r.Output, "SHELL open " + documents + "Invoice.pdf\nSHELL open mailto:anna@example.org\n") << r.Errors;
}

TEST_F(ViewerScriptTest, AnotherSessionsStartAsksAndNoLeavesTheFirstViewerAsItWas) {
  ChildProcess first = StartFirst(1);
  const std::string lock = ReadFile(home_.LockFile());
  const ProcessResult no = Run({"answer No", "dump Form1.windowTitle"}, {}, 2);
  EXPECT_EQ(no.ExitCode, 0);
  EXPECT_EQ(no.Output, "PROMPT warning: The client viewer is already opened by " + Account() + " on computer " +
                           ComputerName() +
                           "\\r\\n\\r\\nDo you want to terminate the above session and start the client viewer "
                           "here?\n");
  EXPECT_EQ(ReadFile(home_.LockFile()), lock);
  EXPECT_FALSE(fs::exists(home_.UserFolder() + "/terminate"));
  EXPECT_FALSE(first.TryWait());

  const ProcessResult yes = Run({"answer Yes", "dump Form1.minimized", "quit"}, {}, 2);
  EXPECT_EQ(yes.ExitCode, 0) << yes.Errors;
  EXPECT_NE(yes.Output.find("PROMPT warning:"), std::string::npos);
  EXPECT_NE(yes.Output.find("Form1.minimized=true\n"), std::string::npos) << yes.Output;
  const ProcessResult ended = first.Wait();
  EXPECT_EQ(ended.ExitCode, 0);
  EXPECT_FALSE(fs::exists(home_.UserFolder() + "/terminate"));
}

TEST_F(ViewerScriptTest, AStartInTheSameSessionBringsUpTheRunningViewerAndEnds) {
  ChildProcess first =
      StartFirst(1, {"dump Form1.windowTitle", "until Form1.minimized=false", "dump Form1.visible", "quit"});
  const ProcessResult second = Run({"dump Form1.windowTitle"}, {"show"}, 1);
  EXPECT_EQ(second.ExitCode, 0);
  EXPECT_EQ(second.Output, "");
  const ProcessResult ended = first.Wait();
  EXPECT_EQ(ended.ExitCode, 0) << ended.Output;
  EXPECT_EQ(ended.Output, "Form1.visible=true\n");
}

TEST_F(ViewerScriptTest, AKilledViewersLockAsksNothing) {
  ChildProcess first = StartFirst(1);
  ::kill(first.pid(), SIGKILL);
  first.Wait();
  const ProcessResult r = Run({"dump Form1.minimized", "quit"}, {}, 2);
  EXPECT_EQ(r.ExitCode, 0) << r.Errors;
  EXPECT_EQ(r.Output, "Form1.minimized=true\n");
}

TEST_F(ViewerScriptTest, ATerminateMarkerEndsTheViewerAtItsFirstTickAndIsGone) {
  ASSERT_EQ(Run({"quit"}).ExitCode, 0);  // makes the user's folder
  WriteFile(home_.UserFolder() + "/terminate", " ");
  const ProcessResult r = Run({});
  EXPECT_EQ(r.ExitCode, 0) << r.Errors;
  EXPECT_FALSE(fs::exists(home_.UserFolder() + "/terminate"));
  FileLock free(home_.LockFile(), FileLock::Mode::Exclusive, 0, false);
  EXPECT_TRUE(free.locked());
}

TEST_F(ViewerScriptTest, AProgramRenamedOverTheRunningViewerTakesItsPlaceAndItsLock) {
  TempFolder installed;
  const std::string program = installed.file("ScrivaneZORVView");
  fs::copy_file(BinPath("ScrivaneZORVView"), program);
  std::string error;
  ChildProcess viewer = ChildProcess::Start(home_.Request({"dump Form1.windowTitle"}, {}, 1, program), error);
  ASSERT_TRUE(viewer.started()) << error;
  ASSERT_NE(OutputUntil(viewer, "\n").find("Form1.windowTitle="), std::string::npos);
  // An update renames the new program into place.
  fs::copy_file(BinPath("ScrivaneZORVView"), program + ".new");
  fs::rename(program + ".new", program);
  const std::string exe = "/proc/" + std::to_string(viewer.pid()) + "/exe";
  std::string running;
  for (int i = 0; i < 300; ++i) {
    std::error_code ec;
    running = fs::read_symlink(exe, ec).string();
    if (running == program) break;
    SleepMs(100);
  }
  EXPECT_EQ(running, program);
  // The new program holds the lock; it ends as any viewer does.
  for (int i = 0; i < 300 && !ViewerLockHeld(home_.LockFile()); ++i) SleepMs(100);
  EXPECT_TRUE(ViewerLockHeld(home_.LockFile()));
  WriteFile(home_.UserFolder() + "/terminate", "");
  EXPECT_EQ(viewer.Wait().ExitCode, 0);
}

TEST_F(ViewerScriptTest, AFolderTheViewerCannotWriteEndsItWithTheReasonAndNoLock) {
  // A file where the user's folder belongs: no account writes into it.
  fs::create_directories(fs::path(home_.UserFolder()).parent_path());
  WriteFile(home_.UserFolder(), "");
  const ProcessResult r = Run({"dump Form1.windowTitle"}, {"show"});
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_EQ(r.Output.rfind("PROMPT error: Security issue on folder " + home_.UserFolder() + "\\r\\nPlease make", 0),
            0u)
      << r.Output;
  EXPECT_FALSE(fs::exists(home_.LockFile()));
}

TEST_F(ViewerScriptTest, JobRecordsShowAsRowsAndCountersThatLastUntilTheLogIsCleared) {
  ASSERT_EQ(Run({"quit"}).ExitCode, 0);  // makes the user's folder
  std::string queue = "1Sending\r\n";
  for (const char* code : {"52", "55", "110", "93", "x"})
    queue += std::string("3") + code + "\t15.12.2026 10:00\towner\tform\tinfo\t1\tsubject\r\n";
  WriteFile(home_.UserFolder() + "/log.txt", queue);
  const std::string documents = home_.UserFolder() + "/Temporary Documents/";
  for (const char* name : {"a.pdf", "b.PDF", "c.eml", "keep.txt"}) WriteFile(documents + name, "x");
  const std::vector<std::string> counters = {"dump EmailDigits.intValue", "dump FaxDigits.intValue",
                                             "dump ArchiveDigits.intValue", "dump ErrorDigits.intValue",
                                             "dump PrintDigits.intValue"};
  const std::string counted =
      "EmailDigits.intValue=1\nFaxDigits.intValue=1\nArchiveDigits.intValue=1\nErrorDigits.intValue=1\n"
      "PrintDigits.intValue=0\n";
  std::vector<std::string> first = {"until ListView1.rowCount=5"};
  first.insert(first.end(), counters.begin(), counters.end());
  first.push_back("quit");
  const ProcessResult r = Run(first);
  EXPECT_EQ(r.Output, counted);
  EXPECT_FALSE(fs::exists(home_.UserFolder() + "/log.txt"));
  EXPECT_FALSE(fs::exists(home_.UserFolder() + "/holdit.txt"));

  std::vector<std::string> again = {"dump ListView1.rowCount"};
  again.insert(again.end(), counters.begin(), counters.end());
  again.insert(again.end(), {"answer Yes", "click ClearLog", "dump ListView1.rowCount", "dump EmailDigits.intValue",
                             "dump ErrorDigits.intValue", "quit"});
  const ProcessResult restarted = Run(again);
  EXPECT_EQ(restarted.Output, "ListView1.rowCount=5\n" + counted +
                                  "PROMPT confirm: Really clear the log?\nListView1.rowCount=0\n"
                                  "EmailDigits.intValue=0\nErrorDigits.intValue=0\n");
  EXPECT_FALSE(fs::exists(home_.UserFolder() + "/zorvlog.txt"));
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(documents)) left.push_back(entry.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"keep.txt"});
}

}  // namespace
}  // namespace zorv::test
