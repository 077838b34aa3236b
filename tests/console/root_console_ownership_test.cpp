// A console run as root on a program folder that jobs run in as another
// account: what it makes there belongs to that account, so the first job of
// a user nobody has printed as before lands in its tray.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "common/process/process_runner.h"
#include "console/startup/console_shutdown.h"
#include "console_fixture.h"

namespace zorv::test {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kLp = 7;

// Everything in the program folder that root owns.
std::vector<std::string> RootOwned(const std::string& home) {
  std::vector<std::string> found;
  for (const auto& e : fs::recursive_directory_iterator(home)) {
    struct stat st {};
    if (::lstat(e.path().c_str(), &st) == 0 && st.st_uid == 0) found.push_back(fs::relative(e.path(), home));
  }
  return found;
}

TEST(RootConsole, WhatItMakesBelongsToTheJobAccountAndANewUsersFirstJobLands) {
  if (::geteuid() != 0) GTEST_SKIP() << "a console run as root needs root";
  TempFolder home, scratch;
  ASSERT_EQ(::chown(home.path().c_str(), kLp, kLp), 0);
  {
    ConsoleUnderTest console(home.path());
    ASSERT_EQ(console.start, ConsoleStart::Running);
    CloseConsole(*console.session);
  }
  for (const char* folder : {"zorvtemp", "zorvlog", "zorvdata", "userdata", "zorvprint",
                             "zorvvoice", "zorvscan"}) {
    SCOPED_TRACE(folder);
    struct stat st {};
    ASSERT_EQ(::stat(home.file(folder).c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, kLp);
    EXPECT_EQ(st.st_mode & S_IRWXU, static_cast<mode_t>(S_IRWXU));
  }
  EXPECT_EQ(RootOwned(home.path()), std::vector<std::string>{});

  // A job of a user without a folder yet, started as CUPS starts it: as root,
  // leaving root for the account of the program folder.
  const std::string data = scratch.file("welcome.ps");
  WriteFile(data, "%!PS-Adobe-3.0\n%%Title: Welcome\n%%EndComments\nshowpage\n");
  ProcessRequest job;
  job.Arguments = {BinPath("scrivanezorv"), data};
  job.Environment = {"SCRIVANEZORV_HOME=" + home.path(), "REDMON_USER=newbie", "REDMON_PORT=ScrivaneZORVThread01",
                     "REDMON_DOCNAME=Welcome", "REDMON_JOB=1"};
  const ProcessResult r = RunProcess(job);
  EXPECT_EQ(r.ExitCode, 0) << r.Errors << ReadFile(home.file("zorvlog/log.txt"));
  const std::string tray = home.file("userdata/newbie/Output Tray/Output.pdf");
  EXPECT_TRUE(fs::exists(tray)) << ReadFile(home.file("zorvlog/log.txt"));
  struct stat st {};
  ASSERT_EQ(::stat(tray.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, kLp);
}

}  // namespace
}  // namespace zorv::test
