// How the server programs start (headless or window), the one lock on their
// engine, and settings files written without losing what others keep there.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <sstream>

#include <gtest/gtest.h>

#include "common/program_start.h"
#include "common/files/settings_file_update.h"
#include "common/process/system_info.h"
#include "test_support.h"

namespace zorv {
namespace {

// The environment reaches RunsHeadless through a lookup function, so the cases never touch the
// variables of the test process. The flag wins over a display, and it must match as a whole word:
// --headlessly leaves the window on.
TEST(ProgramStart, HeadlessWhenAskedOrWithoutADesktop) {
  const struct {
    std::vector<std::string> arguments;
    std::map<std::string, std::string> environment;
    bool headless;
  } cases[] = {
      {{}, {}, true},                                          // systemd, ssh
      {{}, {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}, true},  // set but empty
      {{}, {{"DISPLAY", ":0"}}, false},
      {{}, {{"WAYLAND_DISPLAY", "wayland-0"}}, false},
      {{}, {{"QT_QPA_PLATFORM", "offscreen"}}, false},
      {{"--headless"}, {{"DISPLAY", ":0"}}, true},
      {{"--headlessly"}, {{"DISPLAY", ":0"}}, false},
  };
  for (const auto& c : cases) {
    const bool headless = RunsHeadless(c.arguments, [&](const char* name) -> const char* {
      // Like getenv, the lookup gives nullptr for a name that is not set and "" for one set to
      // nothing. Both must count as no desktop.
      auto it = c.environment.find(name);
      return it == c.environment.end() ? nullptr : it->second.c_str();
    });
    EXPECT_EQ(headless, c.headless) << (c.arguments.empty() ? "" : c.arguments[0]) << " "
                                    << c.environment.size();
  }
}

TEST(ProgramStart, OneProcessHoldsTheEngineAndTheOthersAreToldWho) {
  test::TempFolder dir;
  const std::string path = dir.file("zorvtemp/engine.lck");
  // The lock lives as long as the descriptor in first, so first has to stay in scope while the
  // others try.
  EngineLock first = TakeEngineLock(path, EngineMode::Window);
  ASSERT_TRUE(first.Taken()) << first.Error;
  std::ostringstream expected;
  // The holder's line is process number, user and mode, for example "4242 alice window" and a line
  // end.
  expected << getpid() << " " << CurrentUserName() << " window\n";
  EXPECT_EQ(test::ReadFile(path), expected.str());

  // A second open of the file is kept out, in this process too.
  const EngineLock second = TakeEngineLock(path, EngineMode::Headless);
  // The lock must belong to the open file, not to the process: a plain fcntl F_SETLK lock would be
  // granted a second time to the same process.
  EXPECT_EQ(second.Result, EngineLock::State::Held);
  EXPECT_EQ(second.Holder.Pid, getpid());
  EXPECT_EQ(EngineHeldText("The LPD/LPR server is running already", second.Holder),
            "The LPD/LPR server is running already (process " + std::to_string(getpid()) + ", " +
                CurrentUserName() + ", window)");
  // A start that is refused must not empty or rewrite the file before it has the lock, or later
  // starts could not name the holder.
  EXPECT_EQ(test::ReadFile(path), expected.str()) << "the holder's line stays";

  // Released (as by a killed process), the next start takes it.
  first.Fd = UniqueFd();
  // The file is still there with the old window line. Only the lock decides whether a copy runs,
  // and the new holder replaces the line with its own.
  const EngineLock third = TakeEngineLock(path, EngineMode::Headless);
  EXPECT_TRUE(third.Taken());
  EXPECT_NE(test::ReadFile(path).find(" headless\n"), std::string::npos);
}

// One unusable part spoils the line: "12 alice sideways" has a good process number but no known
// mode, so Pid still becomes 0. With Pid 0 the text drops its bracketed part.
TEST(ProgramStart, HolderTextsThatSayNothingUsefulNameNoProcess) {
  for (const char* text : {"", "garbage", "12 alice sideways", "-3 bob window", "0 bob headless"}) {
    const EngineHolder holder = ParseEngineHolder(text);
    EXPECT_EQ(holder.Pid, 0) << text;
    EXPECT_EQ(EngineHeldText("The fax gateway is running already", holder), "The fax gateway is running already");
  }
  // The line end that the lock file carries must not end up in a field.
  EXPECT_EQ(ParseEngineHolder("77 carol headless\n").User, "carol");
}

// Opening a folder for writing fails, and so does a path that goes through a plain file, for root
// as well. Both must give CannotOpen rather than Held.
TEST(ProgramStart, ALockFileThatCannotBeOpenedIsNoRunningCopy) {
  test::TempFolder dir;
  // A folder where the lock file should be, and a path through a file.
  ::mkdir(dir.file("taken.lck").c_str(), 0700);
  test::WriteFile(dir.file("plain"), "x");
  for (const std::string& path : {dir.file("taken.lck"), dir.file("plain/engine.lck")}) {
    const EngineLock lock = TakeEngineLock(path, EngineMode::Headless);
    EXPECT_EQ(lock.Result, EngineLock::State::CannotOpen) << path;
    EXPECT_FALSE(lock.Error.empty()) << path;
    // The message must not send the user looking for a process that does not exist.
    EXPECT_EQ(EngineLockErrorText(path, lock.Error).find("running already"), std::string::npos);
  }
}

// The new lines go into the named section only, and keys match without regard to letter case.
TEST(SettingsFileUpdate, KeysAreReplacedInPlaceAndEverythingElseStays) {
  const struct {
    const char* name;
    const char* old;
    const char* lines;
    const char* expected;
  } cases[] = {
      {"new file", "", "A_Text=1\r\n", "[TForm1]\r\nA_Text=1\r\n"},
      {"replaced in place, unknown key kept", "[TForm1]\r\nA_Text=old\r\nOther_Text=kept\r\n",
       "a_text=new\r\nB_Text=added\r\n", "[TForm1]\r\na_text=new\r\nOther_Text=kept\r\nB_Text=added\r\n"},
      {"other sections kept", "[Listener]\nPort=515\n[TForm1]\nScanDir_Text=/old\n[Tail]\nX=1\n",
       "ScanDir_Text=/srv/c\r\n", "[Listener]\nPort=515\n[TForm1]\nScanDir_Text=/srv/c\r\n[Tail]\nX=1\n"},
      {"section added after the others", "[Listener]\r\nPort=515", "ScanDir_Text=/srv/c\r\n",
       "[Listener]\r\nPort=515\r\n[TForm1]\r\nScanDir_Text=/srv/c\r\n"},
      {"a key twice keeps one line", "[TForm1]\r\nA_Text=1\r\nA_Text=2\r\n", "A_Text=3\r\n", "[TForm1]\r\nA_Text=3\r\n"},
  };
  // In the second case a_text takes the place of A_Text with its new spelling, and B_Text, which
  // matches nothing, goes to the end of the section. Old lines keep their own line ends, while new
  // ones bring \r\n. An unfinished last line, "Port=515", is ended before a new section follows.
  for (const auto& c : cases) EXPECT_EQ(UpdatedSettingsText(c.old, "TForm1", c.lines), c.expected) << c.name;
}

TEST(SettingsFileUpdate, TheFileIsReplacedOwnerOnly) {
  test::TempFolder dir;
  const std::string path = dir.file("zorvdata/some.ini");
  test::WriteFile(path, "[TForm1]\r\nKeep_Text=yes\r\n");
  ::chmod(path.c_str(), 0644);
  // The result is an error text; empty means the update was written.
  EXPECT_EQ(UpdateSettingsFile(path, "TForm1", "New_Text=1\r\n"), "");
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // The old 0644 must not carry over to the new file.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(test::ReadFile(path), "[TForm1]\r\nKeep_Text=yes\r\nNew_Text=1\r\n");
  // A folder it cannot write in: an error, the old file untouched.
  if (::geteuid() != 0) {
    ::chmod(dir.file("zorvdata").c_str(), 0500);
    // The file itself is still writable for its owner, so the error comes from the folder: the
    // update needs to create a file beside the old one. Root ignores these modes, hence the check
    // around this part.
    EXPECT_NE(UpdateSettingsFile(path, "TForm1", "New_Text=2\r\n"), "");
    ::chmod(dir.file("zorvdata").c_str(), 0700);
    EXPECT_EQ(test::ReadFile(path), "[TForm1]\r\nKeep_Text=yes\r\nNew_Text=1\r\n");
  }
}

}  // namespace
}  // namespace zorv
