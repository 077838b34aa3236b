// The "Backup" tab as its users meet it: script runs of scrivanezorv on a
// fresh program folder, the file dialogs answered by the script.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "common/process/process_runner.h"
#include "console/gui/console_script_run.h"
#include "test_support.h"

namespace zorv::test {
namespace {

namespace fs = std::filesystem;

// Starts the console as a separate process for each Run call and judges backup and restore by the
// prompts it prints and the files it leaves. home_ lasts for the whole test, so settings stored
// and archives written by one run are what the next run finds. Dialog answers are queued by script
// lines that stand before the click that opens the dialog.
class SettingsBackupScript : public ::testing::Test {
 protected:
  ProcessResult Run(const std::vector<std::string>& lines) {
    // The scheduler address names a socket that the tests do not create, which keeps the runs away
    // from a print scheduler on the machine.
    return RunProcess(
        ConsoleScriptRequest(home_.path(), scripts_, lines, {"CUPS_SERVER=" + scripts_.file("none.sock")}));
  }
  std::string archive() const { return home_.file("b.bck"); }

  TempFolder home_, scripts_;
};

TEST_F(SettingsBackupScript, BackupAndRestoreFromTheTab) {
  // The host is stored before the backup is made, so the archive holds old.host.
  const ProcessResult backup = Run({"page 10", "set SMTPHost old.host", "click SaveInstallation",
                                    "choose " + archive(), "click BackupFormsBtn", "quit"});
  EXPECT_NE(backup.Output.find("PROMPT file: Choose the Scrivane Filename to backup to: " + home_.path() +
                               "/zorvbackup/Scrivane Full Backup at "),
            std::string::npos)
      << backup.Output << backup.Errors;
  EXPECT_NE(backup.Output.find("PROMPT info: Backup complete\n"), std::string::npos) << backup.Output;
  struct stat st{};
  ASSERT_EQ(::stat(archive().c_str(), &st), 0);
  // The mask keeps the set-id and sticky bits as well, so the archive must be readable and
  // writable by its owner and nothing more.
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_FALSE(fs::exists(home_.file("zorvdata/selectedforms.ini")));

  const ProcessResult restore =
      Run({"page 10", "set SMTPHost x", "click SaveInstallation", "choose " + archive(), "answer OK",
           "click RestoreBtn", "dump SMTPHost.text", "quit"});
  // The line break right after the folder shows that restore suggests a folder but no file name,
  // unlike backup.
  EXPECT_NE(restore.Output.find("PROMPT file: Choose the Scrivane Backup file to restore from: " + home_.path() +
                                "/zorvbackup/\n"),
            std::string::npos)
      << restore.Output << restore.Errors;
  EXPECT_NE(restore.Output.find("PROMPT info: Restore complete\nSMTPHost.text=old.host\n"), std::string::npos)
      << restore.Output;
  EXPECT_FALSE(fs::exists(home_.file("zorvdata/selectedforms.ini")));
}

TEST_F(SettingsBackupScript, ATruncatedArchiveRestoresNothing) {
  // The host becomes x after the backup, so a restore that took in even the settings part of the
  // cut archive would show old.host again.
  Run({"page 10", "set SMTPHost old.host", "click SaveInstallation", "choose " + archive(), "click BackupFormsBtn",
       "set SMTPHost x", "click SaveInstallation", "quit"});
  const std::string whole = ReadFile(archive());
  ASSERT_GT(whole.size(), 100u);
  // The temporary stream is closed at the end of this statement, so the halved file is complete on
  // disk before the next run opens it.
  std::ofstream(archive(), std::ios::binary | std::ios::trunc) << whole.substr(0, whole.size() / 2);
  const ProcessResult restore =
      Run({"choose " + archive(), "answer OK", "click RestoreBtn", "dump SMTPHost.text", "quit"});
  EXPECT_NE(restore.Output.find("PROMPT warning: Restore failed!\nSMTPHost.text=x\n"), std::string::npos)
      << restore.Output << restore.Errors;
}

TEST_F(SettingsBackupScript, TheChosenTypeAndFormsNameTheArchive) {
  // No choose line precedes the backup click, so the file dialog is cancelled, yet its prompt
  // still shows the suggested name.
  const ProcessResult r = Run({"page 10", "click BackupType3", "dump FormList.enabled", "dblclick FormList",
                               "click BackupFormsBtn", "click BackupType1", "dump FormList.enabled", "quit"});
  EXPECT_NE(r.Output.find("FormList.enabled=true\n"), std::string::npos) << r.Output << r.Errors;
  EXPECT_NE(r.Output.find("/zorvbackup/Scrivane Backup of Forms 1-"), std::string::npos) << r.Output;
  EXPECT_NE(r.Output.find("FormList.enabled=false\n"), std::string::npos) << r.Output;
  // Cancelled: nothing written, no form list left behind.
  EXPECT_FALSE(fs::exists(home_.file("zorvdata/selectedforms.ini")));
}

}  // namespace
}  // namespace zorv::test
