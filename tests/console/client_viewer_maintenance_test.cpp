// The console's upkeep of the client viewers: the autostart entry of the
// installed viewer, running viewers asked to restart, the user-data share,
// the start of the console user's own viewer.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "common/files/file_lock.h"
#include "common/process/process_runner.h"
#include "console/viewers/client_viewer_control.h"
#include "console/console_services.h"
#include "console/viewers/user_folder_entries.h"
#include "console/viewers/viewer_autostart.h"
#include "console_fixture.h"

namespace zorv::test {
namespace {

namespace fs = std::filesystem;

// Whether the log holds `line` as a whole line.
bool Logged(const std::string& log, const std::string& line) {
  for (std::size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) {
    const std::size_t end = at + line.size();
    if (end == log.size() || log[end] == '\r' || log[end] == '\n') return true;
  }
  return false;
}

std::string LogText(const std::string& home) {
  std::error_code ec;
  return fs::exists(home + "/zorvlog/log.txt", ec) ? ReadFile(home + "/zorvlog/log.txt") : "";
}

// A program folder with an installed viewer and user folders of every kind:
// alice's viewer runs (its lock held), bob's has ended (its lock free).
class ClientViewerMaintenance : public ConsoleTest {
 protected:
  void SetUp() override {
    ConsoleTest::SetUp();
    settings().setValue(S::LogLevel_Value, 3);
    fs::copy_file("/bin/sleep", home("ScrivaneZORVView"));
    for (const char* folder : {"alice", "bob", "ALL", ".x", "setupclient.exe", "My SetupClient.EXE copy"})
      fs::create_directories(users(folder));
    WriteFile(users("bob/scrivanezorvview.lck"), "bob\r\npc\r\n");
    WriteFile(users("alice/scrivanezorvview.lck"), "alice\r\npc\r\n");
    aliceViewer_ = FileLock(users("alice/scrivanezorvview.lck"), FileLock::Mode::Exclusive, 0, false);
    ASSERT_TRUE(aliceViewer_.locked());
    // A link a job left among the user folders, to a folder with a running viewer.
    fs::create_directories(outside_.file("elsewhere"));
    WriteFile(outside_.file("elsewhere/scrivanezorvview.lck"), "");
    elsewhereViewer_ = FileLock(outside_.file("elsewhere/scrivanezorvview.lck"), FileLock::Mode::Exclusive, 0, false);
    fs::create_directory_symlink(outside_.file("elsewhere"), users("linked"));
    WriteFile(users("notes.txt"), "a file, no folder");
  }
  std::string users(const std::string& part) const { return home("userdata/" + part); }
  std::string entry() const { return autostart_.file("ScrivaneZORVView.desktop"); }

  TempFolder autostart_, outside_;
  ScopedVariable autostartFolder_{"SCRIVANEZORV_AUTOSTART_FOLDER", autostart_.path()};
  FileLock aliceViewer_, elsewhereViewer_;
};

TEST_F(ClientViewerMaintenance, OnlyRunningViewersAreAskedToRestartAndNothingIsCopied) {
  UpdateClientViewers(rt());
  struct Case {
    const char* folder;
    bool logged, terminated;
  };
  const Case cases[] = {{"alice", true, true},           {"bob", true, false},
                        {"ALL", true, false},            {".x", false, false},
                        {"setupclient.exe", false, false}, {"My SetupClient.EXE copy", false, false},
                        {"linked", false, false}};
  const std::string log = LogText(home_.path());
  for (const Case& c : cases) {
    EXPECT_EQ(fs::exists(users(std::string(c.folder) + "/terminate")), c.terminated) << c.folder;
    EXPECT_EQ(Logged(log, "Update Client Viewer for " + users(c.folder)), c.logged)
        << c.folder << "\n" << log;
  }
  EXPECT_EQ(ReadFile(users("alice/terminate")), " ");
  EXPECT_FALSE(fs::exists(outside_.file("elsewhere/terminate")));
  EXPECT_EQ(log.find("Failed:"), std::string::npos) << log;
  // No program lands where jobs write.
  for (const auto& file : fs::recursive_directory_iterator(users(""))) {
    if (!file.is_regular_file()) continue;
    EXPECT_EQ(fs::status(file.path()).permissions() & fs::perms::owner_exec, fs::perms::none) << file.path();
  }
  EXPECT_EQ(ReadFile(entry()), *ViewerAutostartEntry(home("ScrivaneZORVView")));
  struct stat st {};
  ASSERT_EQ(::stat(entry().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST_F(ClientViewerMaintenance, WithoutAnInstalledViewerEveryFolderLogsTheFailure) {
  fs::remove(home("ScrivaneZORVView"));
  UpdateClientViewers(rt());
  const std::string log = LogText(home_.path());
  for (const char* folder : {"alice", "bob", "ALL"})
    EXPECT_TRUE(Logged(log, "Failed: Update Client Viewer for " + users(folder))) << log;
  EXPECT_FALSE(fs::exists(users("alice/terminate")));
  EXPECT_FALSE(fs::exists(entry()));
}

TEST_F(ClientViewerMaintenance, AnAutostartFolderOutOfReachStillRestartsRunningViewers) {
  WriteFile(autostart_.file("blocker"), "a file where the folder would be");
  const ScopedVariable unreachable("SCRIVANEZORV_AUTOSTART_FOLDER", autostart_.file("blocker/autostart"));
  UpdateClientViewers(rt());
  const std::string log = LogText(home_.path());
  EXPECT_NE(log.find("Could not update the Client Viewer's autostart entry: "), std::string::npos) << log;
  EXPECT_TRUE(Logged(log, "Update Client Viewer for " + users("alice"))) << log;
  EXPECT_EQ(ReadFile(users("alice/terminate")), " ");
}

TEST_F(ClientViewerMaintenance, AMarkerLeftAsALinkOrSecondNameIsNotWrittenThrough) {
  WriteFile(outside_.file("victim"), "keep me");
  struct Case {
    const char* name;
    void (*plant)(const std::string& victim, const std::string& marker);
  };
  const Case cases[] = {
      {"symbolic link", [](const std::string& v, const std::string& m) { fs::create_symlink(v, m); }},
      {"hard link", [](const std::string& v, const std::string& m) { fs::create_hard_link(v, m); }},
  };
  for (const Case& c : cases) {
    fs::remove(users("alice/terminate"));
    c.plant(outside_.file("victim"), users("alice/terminate"));
    EXPECT_TRUE(WriteTerminateMarker(users("alice")).failed()) << c.name;
    EXPECT_EQ(ReadFile(outside_.file("victim")), "keep me") << c.name;
  }
  UpdateClientViewers(rt());
  EXPECT_TRUE(Logged(LogText(home_.path()), "Failed: Update Client Viewer for " + users("alice")));
  EXPECT_EQ(ReadFile(outside_.file("victim")), "keep me");
}

TEST_F(ClientViewerMaintenance, AFifoUnderTheLocksNameHoldsNothingUp) {
  fs::remove(users("bob/scrivanezorvview.lck"));
  ASSERT_EQ(::mkfifo(users("bob/scrivanezorvview.lck").c_str(), 0644), 0);
  EXPECT_FALSE(ViewerLockHeldIn(users("bob"), "scrivanezorvview.lck"));
  EXPECT_TRUE(ViewerLockHeldIn(users("alice"), "scrivanezorvview.lck"));
}

TEST_F(ClientViewerMaintenance, TheKeyUpdatesOnlyForALowerCaseU) {
  for (const char* text : {"U", "x", ""}) {
    ClientViewerKeyTyped(session(), text);
    EXPECT_FALSE(fs::exists(entry())) << text;
  }
  ClientViewerKeyTyped(session(), "u");
  EXPECT_TRUE(fs::exists(entry()));
  EXPECT_TRUE(fs::exists(users("alice/terminate")));
}

TEST_F(ClientViewerMaintenance, RefreshClientsAsksFirst) {
  RefreshClientViewers(session());  // unanswered: No
  ASSERT_EQ(prompter().asked.size(), 1u);
  EXPECT_EQ(prompter().asked[0].Text, "Update all client viewers?");
  EXPECT_FALSE(fs::exists(entry()));
  prompter().answers.push_back(PromptReply::Yes);
  RefreshClientViewers(session());
  EXPECT_TRUE(fs::exists(entry()));
}

// `net` first on PATH runs Samba's own with a private configuration.
TEST_F(ClientViewerMaintenance, TheUserDataRootIsSharedWhenSambaIsThere) {
  if (!fs::exists("/usr/bin/net")) GTEST_SKIP() << "samba-common-bin is not installed";
  TempFolder samba;
  fs::create_directories(samba.file("shares"));
  fs::permissions(samba.file("shares"), fs::perms(01770));
  WriteFile(samba.file("smb.conf"), "[global]\nusershare path = " + samba.file("shares") +
                                        "\nusershare max shares = 10\nusershare allow guests = no\n");
  fs::create_directories(samba.file("bin"));
  WriteFile(samba.file("bin/net"), "#!/bin/sh\nexec /usr/bin/net -s " + samba.file("smb.conf") + " \"$@\"\n");
  fs::permissions(samba.file("bin/net"), fs::perms(0755));
  {
    const ScopedVariable path("PATH", samba.file("bin") + ":/usr/bin:/bin");
    UpdateClientViewers(rt());
  }
  ProcessRequest info;
  info.Arguments = {"/usr/bin/net", "-s", samba.file("smb.conf"), "usershare", "info", "UserData"};
  const ProcessResult shown = RunProcess(info);
  EXPECT_NE(shown.Output.find("path=" + home_.path() + "/userdata\n"), std::string::npos) << shown.Output
                                                                                         << shown.Errors;
  EXPECT_NE(shown.Output.find("guest_ok=n"), std::string::npos) << shown.Output;
  EXPECT_TRUE(fs::exists(users("alice/terminate")));
}

TEST_F(ClientViewerMaintenance, WithoutSambaTheUpdateStillRuns) {
  TempFolder empty;
  const ScopedVariable path("PATH", empty.path());
  EXPECT_FALSE(CreateNetShare("", users(""), "UserData", false, "", ""));
  UpdateClientViewers(rt());
  EXPECT_TRUE(fs::exists(entry()));
  EXPECT_TRUE(fs::exists(users("alice/terminate")));
}

TEST_F(ClientViewerMaintenance, TerminateReachesEveryFolderButNoLink) {
  TerminateClientViewers(rt());
  for (const char* folder : {"alice", "bob", "ALL", "setupclient.exe"})
    EXPECT_EQ(ReadFile(users(std::string(folder) + "/terminate")), " ") << folder;
  EXPECT_FALSE(fs::exists(users(".x/terminate")));
  EXPECT_FALSE(fs::exists(outside_.file("elsewhere/terminate")));
}

TEST_F(ClientViewerMaintenance, RootStartsNoViewer) {
  if (::geteuid() != 0) GTEST_SKIP() << "runs as root";
  prompter().answers.push_back(PromptReply::Yes);
  StartClientViewer(session());
  ASSERT_EQ(prompter().asked.size(), 1u);
  EXPECT_EQ(prompter().asked[0].Kind, PromptKind::Error);
  EXPECT_NE(prompter().asked[0].Text.find("not started for root"), std::string::npos);
  EXPECT_TRUE(shell().started.empty());
}

TEST(ViewerStartProblem, OnlyAFileNobodyButItsOwnerMayChangeIsStarted) {
  TempFolder dir;
  const unsigned me = ::geteuid();
  struct Case {
    const char* name;
    mode_t mode;
    int owner;  // -1: ours
    bool dir, link, missing;
    bool started;
  };
  const Case cases[] = {
      {"ours, 0755", 0755, -1, false, false, false, true},
      {"group may write", 0775, -1, false, false, false, false},
      {"others may write", 0757, -1, false, false, false, false},
      {"another account's", 0755, 4242, false, false, false, me == 4242},
      {"a folder", 0755, -1, true, false, false, false},
      {"a link", 0755, -1, false, true, false, false},
      {"missing", 0755, -1, false, false, true, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string path = dir.file("viewer" + std::to_string(++n));
    if (c.dir) {
      fs::create_directory(path);
    } else if (c.link) {
      WriteFile(dir.file("target"), "x");
      ::chmod(dir.file("target").c_str(), 0755);
      fs::create_symlink(dir.file("target"), path);
    } else if (!c.missing) {
      WriteFile(path, "x");
      ::chmod(path.c_str(), c.mode);
      if (c.owner >= 0 && ::chown(path.c_str(), c.owner, c.owner) != 0) continue;  // only root hands files over
    }
    const std::string problem = ViewerStartProblem(path, me);
    EXPECT_EQ(problem.empty(), c.started) << c.name << ": " << problem;
    if (!c.started) {
      EXPECT_NE(problem.find(path), std::string::npos) << c.name;
    }
  }
}

TEST(ViewerAutostartEntry, TheInstalledEntryIsTheOneWritten) {
  EXPECT_EQ(*ViewerAutostartEntry("/opt/scrivanezorv/ScrivaneZORVView"),
            ReadFile(ZORV_SOURCE_DIR "/apps/viewer/ScrivaneZORVView.desktop"));
}

TEST(ViewerAutostartEntry, AnyProgramFolderGivesAValidEntry) {
  if (!ProgramExists("desktop-file-validate")) GTEST_SKIP() << "desktop-file-utils is not installed";
  TempFolder dir;
  struct Case {
    const char* folder;
    const char* exec;
  };
  const Case cases[] = {
      {"/opt/zorv", "Exec=/opt/zorv/ScrivaneZORVView\n"},
      {"/opt/Scrivane ZORV", "Exec=\"/opt/Scrivane ZORV/ScrivaneZORVView\"\n"},
      {"/srv/100%", "Exec=/srv/100%%/ScrivaneZORVView\n"},
      {"/srv/$HOME's", "Exec=\"/srv/\\\\$HOME's/ScrivaneZORVView\"\n"},
      {"/srv/a\\b", "Exec=\"/srv/a\\\\\\\\b/ScrivaneZORVView\"\n"},
  };
  int n = 0;
  for (const Case& c : cases) {
    const auto entry = ViewerAutostartEntry(std::string(c.folder) + "/ScrivaneZORVView");
    ASSERT_TRUE(entry) << c.folder;
    EXPECT_NE(entry->find(c.exec), std::string::npos) << *entry;
    const std::string file = dir.file("entry" + std::to_string(++n) + ".desktop");
    WriteFile(file, *entry);
    ProcessRequest validate;
    validate.Arguments = {"desktop-file-validate", file};
    const ProcessResult r = RunProcess(validate);
    EXPECT_EQ(r.ExitCode, 0) << c.folder << ": " << r.Output << r.Errors;
    EXPECT_EQ(r.Output, "") << c.folder;
  }
  EXPECT_FALSE(ViewerAutostartEntry("/opt/a\nExec=/bin/evil/ScrivaneZORVView"));
}

}  // namespace
}  // namespace zorv::test
