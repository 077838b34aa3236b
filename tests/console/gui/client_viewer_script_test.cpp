// The console's upkeep as its users meet it: script runs of scrivanezorv on
// a program folder with an installed viewer (a copy of /bin/sleep) and user
// folders of every kind, alice's viewer running.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "common/files/file_lock.h"
#include "common/text/name_helpers.h"
#include "common/process/process_runner.h"
#include "common/process/system_info.h"
#include "console/gui/console_script_run.h"
#include "test_support.h"

namespace zorv::test {
namespace {

namespace fs = std::filesystem;

// Each test gets its own temporary folders, fills home_ and holds alice's lock in the test
// process, while Run starts the console as a child whose printed lines are searched. Whether an
// update took place is read from the disk, by the autostart entry and alice's terminate file.
// Reset removes both, so that the next run of the same test is judged by its own traces.
class ClientViewerScript : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::copy_file("/bin/sleep", home_.file("ScrivaneZORVView"));
    for (const char* folder : {"alice", "bob", "ALL", ".x", "setupclient.exe"})
      fs::create_directories(home_.file("userdata/" + std::string(folder)));
    WriteFile(home_.file("userdata/alice/scrivanezorvview.lck"), "alice\r\npc\r\n");
    alice_ = FileLock(home_.file("userdata/alice/scrivanezorvview.lck"), FileLock::Mode::Exclusive, 0, false);
    ASSERT_TRUE(alice_.locked());
  }
  ProcessResult Run(const std::vector<std::string>& lines) {
    // No none.sock is made, so the runs reach no real print server. The autostart folder is a
    // temporary one, where entry() looks for the result and the account's own autostart stays as
    // it is.
    return RunProcess(ConsoleScriptRequest(
        home_.path(), scripts_, lines,
        {"CUPS_SERVER=" + scripts_.file("none.sock"), "SCRIVANEZORV_AUTOSTART_FOLDER=" + autostart_.path()}));
  }
  std::string entry() const { return autostart_.file("ScrivaneZORVView.desktop"); }
  bool Updated() const { return fs::exists(entry()) && fs::exists(home_.file("userdata/alice/terminate")); }
  void Reset() {
    // fs::remove returns false for a file that is not there, so Reset also works after a run that
    // left neither.
    fs::remove(entry());
    fs::remove(home_.file("userdata/alice/terminate"));
  }

  TempFolder home_, scripts_, autostart_;
  // Declared after home_ and so destroyed before it: the lock goes before the folder that holds
  // the locked file.
  FileLock alice_;
};

TEST_F(ClientViewerScript, ANewBuildAndTheUKeyRestartRunningViewers) {
  // The first start of this build updates the viewers; the next one does not.
  const ProcessResult first = Run({"dump VersionLabel.text", "quit"});
  EXPECT_NE(first.Output.find("VersionLabel.text=Build "), std::string::npos) << first.Output << first.Errors;
  EXPECT_TRUE(Updated()) << first.Output << first.Errors;
  Reset();
  // Neither Shift+U nor a capital U may update. As this is the second start of the same build, the
  // run also shows that the start alone no longer does.
  const ProcessResult shifted = Run({"key StartClientBtn Shift+U", "key StartClientBtn1 U", "quit"});
  EXPECT_EQ(shifted.ExitCode, 0) << shifted.Output << shifted.Errors;
  // The two files are checked one by one, because Updated() is already false when just one of them
  // is missing.
  EXPECT_FALSE(fs::exists(entry()));
  EXPECT_FALSE(fs::exists(home_.file("userdata/alice/terminate")));

  const ProcessResult typed = Run({"key StartClientBtn u", "quit"});
  EXPECT_EQ(typed.ExitCode, 0) << typed.Output << typed.Errors;
  // An assertion, because the lines below validate and read the entry.
  ASSERT_TRUE(Updated());
  ProcessRequest validate;
  validate.Arguments = {"desktop-file-validate", entry()};
  const ProcessResult valid = RunProcess(validate);
  EXPECT_EQ(valid.ExitCode, 0) << valid.Output << valid.Errors;
  // The line breaks on both sides make this a match of the whole line, so added arguments or
  // quotes around the path would fail.
  EXPECT_NE(ReadFile(entry()).find("\nExec=" + home_.file("ScrivaneZORVView") + "\n"), std::string::npos);
  // None of these folders has a held lock file, so no viewer there may be told to end.
  for (const char* folder : {"bob", "ALL", ".x", "setupclient.exe"})
    EXPECT_FALSE(fs::exists(home_.file("userdata/" + std::string(folder) + "/terminate"))) << folder;
  // Folders are left out, since they need their execute bit to be entered.
  for (const auto& file : fs::recursive_directory_iterator(home_.file("userdata"))) {
    if (file.is_regular_file()) {
      EXPECT_EQ(fs::status(file.path()).permissions() & fs::perms::owner_exec, fs::perms::none) << file.path();
    }
  }

  Reset();
  // The answer stands before the click, because the question comes up while the click is being
  // handled.
  const ProcessResult refreshed = Run({"answer Yes", "click RefreshClients1", "quit"});
  EXPECT_NE(refreshed.Output.find("PROMPT confirm: Update all client viewers?\n"), std::string::npos)
      << refreshed.Output << refreshed.Errors;
  EXPECT_TRUE(Updated());
}

TEST_F(ClientViewerScript, RootStartsNoViewer) {
  if (::geteuid() != 0) GTEST_SKIP() << "runs as root";
  const ProcessResult r = Run({"answer Yes", "click StartClientBtn", "quit"});
  EXPECT_NE(r.Output.find("PROMPT error: The Client Viewer is not started for root."), std::string::npos)
      << r.Output << r.Errors;
  EXPECT_EQ(r.Output.find("SHELL start"), std::string::npos) << r.Output;
}

// A normal account (nobody) runs the console on a program folder of its own.
TEST_F(ClientViewerScript, ANormalAccountStartsItsViewerOnlyFromAFileOthersCannotChange) {
  if (::geteuid() != 0 || !ProgramExists("setpriv")) GTEST_SKIP() << "needs root to become another account";
  ProcessRequest own;
  // The viewer goes back to root only after this step, as the recursive chown would otherwise take
  // it along.
  own.Arguments = {"chown", "-R", "65534:65534", home_.path(), scripts_.path()};
  ASSERT_EQ(RunProcess(own).ExitCode, 0);
  ::chown(home_.file("ScrivaneZORVView").c_str(), 0, 0);
  ::chmod(home_.path().c_str(), 0755);
  ::chmod(scripts_.path().c_str(), 0755);
  const auto runAsNobody = [&](const std::vector<std::string>& lines) {
    ProcessRequest request = ConsoleScriptRequest(home_.path(), scripts_, lines,
                                                  {"CUPS_SERVER=" + scripts_.file("none.sock"), "HOME=/tmp"});
    ::chown(request.Environment.back().c_str(), 65534, 65534);
    // Placed in front, setpriv becomes the program that runs and the console its argument after
    // "--". With --regid it demands a choice about the supplementary groups, and clearing them
    // drops root's.
    request.Arguments.insert(request.Arguments.begin(),
                             {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"});
    // The script was written by root a moment ago, after the chown of the whole folder, so it is
    // handed over on each run.
    for (const auto& e : fs::directory_iterator(scripts_.path())) ::chown(e.path().c_str(), 65534, 65534);
    return RunProcess(request);
  };
  const ProcessResult started = runAsNobody({"answer Yes", "click StartClientBtn", "quit"});
  // The doubled backslashes are meant: the console prints a prompt's line breaks as the characters
  // \r\n, which keeps each prompt on one line of output.
  EXPECT_NE(started.Output.find("PROMPT confirm: Start the Client Viewer\\r\\nfor user nobody\nSHELL start " +
                                home_.file("ScrivaneZORVView") + " show\n"),
            std::string::npos)
      << started.Output << started.Errors;

  ::chmod(home_.file("ScrivaneZORVView").c_str(), 0757);
  // The last digit of mode 0757 is 4+2+1, and its 2 lets other accounts write. That alone must
  // stop the start, although root still owns the file.
  const ProcessResult refused = runAsNobody({"answer Yes", "click StartClientBtn1", "quit"});
  EXPECT_NE(refused.Output.find("PROMPT error: The Client Viewer is not started:\\r\\n" +
                                home_.file("ScrivaneZORVView") + " may be changed by other accounts."),
            std::string::npos)
      << refused.Output << refused.Errors;
  EXPECT_EQ(refused.Output.find("SHELL start"), std::string::npos) << refused.Output;
}

TEST_F(ClientViewerScript, KeysAndTheFormBarShowTheFoldersAndTheUpdateCheckNamesItsPort) {
  // Built from the account that runs the test, so the expected paths hold for whoever that is.
  const std::string user = home_.file("userdata/" + UserFolderName(CurrentUserName()));
  fs::create_directories(home_.file("out"));
  WriteFile(home_.file("out/a.pdf"), "%PDF-1.4\n");
  fs::create_directories(home_.file("zorvlog"));
  // The fifth field of the row is the path of the PDF made above, and it is the path expected in
  // the last SHELL show line.
  WriteFile(home_.file("zorvlog/log.txt"), "352\t01/02/2026 10:00:00\talice\t01/EN\t" + home_.file("out/a.pdf") +
                                               "\t1\tInvoice\tAttn\tOK\tPC\t\tACME\t\r\n");
  // The until line waits for the log's row to be listed, as select needs a row 0.
  const ProcessResult r =
      Run({"key Form1 F9", "click FormLabel", "page 1", "until ListView1.rowCount=1", "select ListView1 0",
           "key ListView1 F10", "page 12", "click CheckForUpdatesBtn", "quit"});
  EXPECT_NE(r.Output.find("SHELL open " + home_.file("zorvprint") + "\n"), std::string::npos) << r.Output << r.Errors;
  EXPECT_NE(r.Output.find("SHELL show " + user + "/Paper in Front Tray/Page 1\n"), std::string::npos) << r.Output;
  EXPECT_NE(r.Output.find("SHELL show " + user + "/Output Tray\nSHELL show " + home_.file("out/a.pdf") + "\n"),
            std::string::npos)
      << r.Output;
  EXPECT_NE(r.Output.find("PROMPT info: Could not find the information file for the current build\\r\\non the "
                          "update server on port 466.\\r\\n\\r\\nPlease contact support!\n"),
            std::string::npos)
      << r.Output;
}

}  // namespace
}  // namespace zorv::test
