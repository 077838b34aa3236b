// The console as its users start it: scrivanezorv without arguments, a script
// of user actions in ZORV_CONSOLE_SCRIPT, a fresh program folder.
#include <signal.h>

#include <filesystem>
#include <map>

#include <gtest/gtest.h>

#include "common/process/process_runner.h"
#include "peers/postgres_server.h"
#include "console/gui/console_script_run.h"
#include "test_support.h"

namespace zorv::test {
namespace {

namespace fs = std::filesystem;

// Runs a helper program such as ldd, gs or qpdf with nothing added to its environment, and gives
// it 60 seconds.
ProcessResult RunArgs(std::vector<std::string> args) {
  ProcessRequest request;
  request.Arguments = std::move(args);
  request.Timeout = std::chrono::seconds(60);
  return RunProcess(request);
}

// All runs of one test share home_, so a later run finds what an earlier one stored. The scripts
// lie in a folder of their own and therefore never count as changes of the program folder. Tests
// judge a run by its exact output, by its exit code, by zorvtool's reading of a setting, or by
// comparing Files() before and after.
class ConsoleScriptTest : public ::testing::Test {
 protected:
  // Kept apart from Run for the test that needs a console still running while others start.
  ProcessRequest Request(const std::vector<std::string>& lines) {
    return ConsoleScriptRequest(home_.path(), scripts_, lines);
  }
  ProcessResult Run(const std::vector<std::string>& lines) { return RunProcess(Request(lines)); }
  // Asks a separate program after the console has ended, so the value comes from the store and not
  // from the console's memory. The output keeps its line break, as in "mail.example.org\n".
  std::string Setting(const std::string& name) {
    ProcessRequest request;
    request.Arguments = {BinPath("zorvtool"), "settings", "get", name};
    request.Environment = {"SCRIVANEZORV_HOME=" + home_.path()};
    return RunProcess(request).Output;
  }
  // The files of the program folder that differ from `before` (bytes per path).
  std::vector<std::string> Changed(const std::map<std::string, std::string>& before) {
    std::vector<std::string> changed;
    const auto now = Files();
    // This loop finds new and altered files, the next one deleted files. With a=1, b=2 before and
    // a=1, c=3 now, the result is c, then b.
    for (const auto& [path, bytes] : now) {
      auto old = before.find(path);
      if (old == before.end() || old->second != bytes) changed.push_back(path);
    }
    for (const auto& [path, bytes] : before)
      if (!now.count(path)) changed.push_back(path);
    return changed;
  }
  // Every file of the program folder with its bytes.
  std::map<std::string, std::string> Files() {
    std::map<std::string, std::string> files;
    // Only regular files and their bytes count: a new empty folder or a file rewritten with the
    // same content is no change.
    for (const auto& entry : fs::recursive_directory_iterator(home_.path()))
      if (entry.is_regular_file()) files[entry.path().string()] = ReadFile(entry.path().string());
    return files;
  }

  TempFolder home_, scripts_;
};

TEST_F(ConsoleScriptTest, TheJobProgramLinksNoQtAndHandsOverToTheConsole) {
  const ProcessResult ldd = RunArgs({"ldd", BinPath("scrivanezorv")});
  // Without this, an ldd that never ran would leave an empty output, in which libQt6 is not found
  // either.
  ASSERT_TRUE(ldd.Started);
  EXPECT_EQ(ldd.Output.find("libQt6"), std::string::npos);
  const ProcessResult r = Run({"dump PageControl1.currentIndex", "dump Form1.size", "quit"});
  EXPECT_EQ(r.ExitCode, 0) << r.Errors;
  // The page and the window size can only come from the console, so the program without Qt did
  // hand over.
  EXPECT_EQ(r.Output, "PageControl1.currentIndex=0\nForm1.size=820x652\n");
}

TEST_F(ConsoleScriptTest, PagesShowApplyWhereItBelongsAndSubTabsOpenTheirPages) {
  // The number after the colon picks the tab: tab 7 of pagecontrol4 must lead to page 13, where
  // the form bar shows, and HomeBtn back to page 0, where it does not.
  const ProcessResult r =
      Run({"page 11", "dump SaveInstallation.visible", "page 10", "dump SaveInstallation.visible",
           "click pagecontrol4:7", "dump PageControl1.currentIndex", "dump FormBar.visible", "click HomeBtn",
           "dump PageControl1.currentIndex", "dump FormBar.visible", "quit"});
  EXPECT_EQ(r.Output,
            "SaveInstallation.visible=false\nSaveInstallation.visible=true\nPageControl1.currentIndex=13\n"
            "FormBar.visible=true\nPageControl1.currentIndex=0\nFormBar.visible=false\n");
}

TEST_F(ConsoleScriptTest, KeysAndDoubleClicksReachTheirControls) {
  // A button's Alt key clicks it a moment later.
  const ProcessResult r =
      Run({"key Form1 Alt+G", "wait 400", "dump PageControl1.currentIndex", "dump AdministratorEmail.enabled",
           "dblclick Label125", "dump AdministratorEmail.enabled", "click JvXPButton8",
           "dump AdministratorEmail.enabled", "quit"});
  // The three states are those before the double click, after it, and after the button has closed
  // the field again.
  EXPECT_EQ(r.Output,
            "PageControl1.currentIndex=10\nAdministratorEmail.enabled=false\nAdministratorEmail.enabled=true\n"
            "AdministratorEmail.enabled=false\n");
}

TEST_F(ConsoleScriptTest, UnknownObjectStopsTheScriptWithExitTwo) {
  // No quit is needed, as the error itself ends the console. The missing Form1.size line shows
  // that nothing after the error was run.
  const ProcessResult r = Run({"dump PageControl1.currentIndex", "click NoSuchButton", "dump Form1.size"});
  EXPECT_EQ(r.ExitCode, 2);
  EXPECT_EQ(r.Output, "PageControl1.currentIndex=0\nSCRIPT ERROR 2: unknown object NoSuchButton\n");
}

TEST_F(ConsoleScriptTest, OnlyOneConsoleRunsAndOneKilledLeavesNoLock) {
  // The first console tells that its start-up is over by leaving a picture.
  const std::string ready = scripts_.file("ready.png");
  // The long wait keeps this console open during the second run. It is killed below, before quit
  // is reached.
  ProcessRequest first = Request({"shot " + ready, "wait 30000", "quit"});
  first.CaptureOutput = false;
  std::string error;
  ChildProcess running = ChildProcess::Start(first, error);
  ASSERT_TRUE(running.started()) << error;
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(ready); }, std::chrono::seconds(30)));
  const std::string holder = ReadFile(home_.file("zorvtemp/busy.txt"));
  // Taken only after the picture exists, or files from the first console's own start-up would be
  // counted against the second.
  const auto before = Files();

  const ProcessResult second = Run({"dump PageControl1.currentIndex", "quit"});
  EXPECT_EQ(second.ExitCode, 0);
  // The holder's text is taken over from busy.txt as it was read, so the test does not depend on
  // the account.
  EXPECT_EQ(second.Output, "PROMPT info: The Scrivane ZORV management console, is already opened\\r\\nby user " +
                               holder + "\\r\\n\\r\\nPlease close the other instance first before opening this one!\n");
  EXPECT_EQ(Changed(before), std::vector<std::string>{});

  ::kill(running.pid(), SIGKILL);
  // SIGKILL cannot be caught, so the first console gets no chance to tidy up. Waiting for its end
  // makes sure that the third one does not meet a process still dying.
  running.Wait();
  const ProcessResult third = Run({"dump PageControl1.currentIndex", "quit"});
  EXPECT_EQ(third.Output, "PageControl1.currentIndex=0\n");
}

TEST_F(ConsoleScriptTest, ApplySavesInEveryStorageMode) {
  UsePrivateOdbcConfig();
  const struct {
    const char* mode;
    std::string modeFile;
  } cases[] = {{"INI", ""}, {"XML", "xml"}, {"SQLite", "Provider=SQLite;Data Source=" + home_.file("settings.db")}};
  for (const auto& c : cases) {
    // The cases share one program folder, so the store and mode file of the case before must go
    // first.
    fs::remove_all(home_.file("zorvdata"));
    // The mode hangs on xml.txt: no file for INI, an empty file for XML, and a connection string
    // inside it for SQLite.
    if (c.modeFile == "xml") WriteFile(home_.file("zorvdata/xml.txt"), "");
    else if (!c.modeFile.empty()) WriteFile(home_.file("zorvdata/xml.txt"), c.modeFile);
    const ProcessResult r = Run({"page 10", "set SMTPHost mail.example.org", "dump SaveInstallation.enabled",
                                 "click SaveInstallation", "dump SaveInstallation.enabled", "quit"});
    // Quit would save an open edit too, so the second dump matters: Apply is off again before
    // quit, which shows that the click did the saving.
    EXPECT_EQ(r.Output, "SaveInstallation.enabled=true\nSaveInstallation.enabled=false\n") << c.mode;
    EXPECT_EQ(Setting("SMTPHost.Text"), "mail.example.org\n") << c.mode;
  }
}

TEST_F(ConsoleScriptTest, AnotherFormEnablesNothingAndCancelRestoresTheStoredValue) {
  // Puts a known value in the store, so that the cancel in the next run has something to return
  // to.
  Run({"page 10", "set SMTPHost stored.example.org", "click SaveInstallation", "quit"});
  // select takes the entry's whole text, while the setting holds just its number, 03. Choosing a
  // form must leave Apply off, unlike typing in a field.
  const ProcessResult r = Run({"page 5", "select Form 03. Enter Form Name here.....", "dump SelectedForm.text",
                               "dump SaveInstallation.enabled", "page 10", "set SMTPHost typed.example.org",
                               "answer Yes", "click CancelBtn", "dump SMTPHost.text", "dump SaveInstallation.enabled",
                               "quit"});
  EXPECT_EQ(r.Output,
            "SelectedForm.text=03\nSaveInstallation.enabled=false\nPROMPT confirm: Cancel all current changes?\n"
            "SMTPHost.text=stored.example.org\nSaveInstallation.enabled=false\n");
}

TEST_F(ConsoleScriptTest, ANewDefaultLanguagePutsItsTabFirstOnTheMailAndFaxPages) {
  // Tab 3 is opened first, so an index of 0 at the end shows that the selection moved to the new
  // first tab.
  const ProcessResult r = Run({"page 5", "click Taal:3", "page 10", "click JvXPButton8", "set DefaultLanguage DE",
                               "page 5", "dump Taal.currentIndex", "dump Taal.items", "dump taal1.items",
                               "dump SelectedLanguage.text", "quit"});
  // The string is split after \xA7 because a hex escape takes every hex digit that follows, and
  // the a of "ais" is one. After \xB1 comes an o, which is none.
  const std::string head = "Deutsch (DE)|English (EN)|Fran\xC3\xA7" "ais (FR)|Espa\xC3\xB1ol (ES)|Italiano (IT)|";
  // Position 0 means that the output begins with this text. Only the head of the list is compared,
  // as more languages may follow the last bar.
  EXPECT_EQ(r.Output.find("Taal.currentIndex=0\nTaal.items=" + head), 0u) << r.Output;
  EXPECT_NE(r.Output.find("\ntaal1.items=" + head), std::string::npos) << r.Output;
  EXPECT_NE(r.Output.find("\nSelectedLanguage.text=DE\n"), std::string::npos) << r.Output;
}

TEST_F(ConsoleScriptTest, QuitSavesAnUnappliedEditAndWithoutEditsChangesNoStore) {
  // Lets the first start write its files, so that the comparison below sees only the second run.
  Run({"quit"});
  // Both files are removed before the snapshot, and the next run must write them anew even though
  // it edits nothing.
  fs::remove(home_.file("userpath.txt"));
  fs::remove(home_.file("userdata/Common/login.txt"));
  const auto before = Files();
  Run({"page 5", "page 10", "quit"});
  std::vector<std::string> stores;
  // Files outside zorvdata may change, as userpath.txt does here, so only paths in it are kept.
  for (const std::string& path : Changed(before))
    if (path.find("/zorvdata") != std::string::npos) stores.push_back(path);
  EXPECT_EQ(stores, std::vector<std::string>{});
  EXPECT_TRUE(fs::exists(home_.file("userpath.txt")));
  EXPECT_TRUE(fs::exists(home_.file("userdata/Common/login.txt")));

  // SaveInstallation is not clicked, so a stored value can only come from quit.
  Run({"page 10", "set SMTPHost unapplied.example.org", "quit"});
  EXPECT_EQ(Setting("SMTPHost.Text"), "unapplied.example.org\n");
}

TEST_F(ConsoleScriptTest, DroppedPdfsBecomeOneJobOnHomeAndAnAttachmentOnTheMailPage) {
  for (const char* name : {"a.pdf", "b.pdf", "c.pdf"}) {
    // showpage puts out one blank page, so each of the three files has exactly one.
    ASSERT_EQ(RunArgs({"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite", "-o", scripts_.file(name),
                       "-c", "showpage"})
                  .ExitCode,
              0);
  }
  // The first drop lands on the home page, where the console starts, and the second on the mail
  // page.
  const ProcessResult r = Run({"drop " + scripts_.file("a.pdf") + " " + scripts_.file("b.pdf") + " " +
                                   scripts_.file("c.pdf"),
                               "page 5", "drop " + scripts_.file("a.pdf"), "dump Attachments.plainText",
                               "dump SaveInstallation.enabled", "quit"});
  EXPECT_EQ(r.Output, "Attachments.plainText=" + scripts_.file("a.pdf") + "\nSaveInstallation.enabled=true\n");
  for (const char* name : {"a.pdf", "b.pdf", "c.pdf"}) EXPECT_TRUE(fs::exists(home_.file(std::string("zorvscan/") + name)));
  bool merged = false;
  for (const auto& entry : fs::recursive_directory_iterator(home_.file("userdata")))
    if (entry.path().filename() == "Output.pdf") {
      // One job of three one-page files gives 1+1+1 = 3 pages, whereas a job for each file would
      // give 1 page each.
      const ProcessResult pages = RunArgs({"qpdf", "--show-npages", entry.path().string()});
      merged = pages.Output == "3\n";
    }
  EXPECT_TRUE(merged);
}

}  // namespace
}  // namespace zorv::test
