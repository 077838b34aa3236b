// zorvtool settings, and a job run against a settings database that is down.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "common/text/text_scrambler.h"
#include "peers/postgres_server.h"
#include "settings_fixture.h"

namespace zorv::test {
namespace {

namespace fs = std::filesystem;

// Runs the built programs as child processes and judges them by exit status, standard output, and
// the files and log they leave in a temporary home folder. RunProgram does the spawning; the
// SettingsTool fixture prepares the folder for one storage mode and calls zorvtool through it. The
// job tests lay out settings and a small PostScript file first, hand the tree to another account
// when run as root, and then start one job.
struct Ran {
  int status = -1;
  std::string out;
};

// Runs a built program with extra environment variables and collects its output.
Ran RunProgram(const std::string& program, std::vector<std::string> args,
               const std::map<std::string, std::string>& env) {
  std::vector<std::string> environment;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    // An inherited variable that env also names is left out, so the child gets one entry for that
    // name, the one from env.
    if (!env.count(entry.substr(0, entry.find('=')))) environment.push_back(entry);
  }
  for (const auto& [k, v] : env) environment.push_back(k + "=" + v);
  args.insert(args.begin(), program);
  // These pointers refer to the strings' own buffers, so args and environment must be complete by
  // now and stay unchanged until the spawn.
  std::vector<char*> argv, envp;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  int fds[2];
  if (pipe(fds) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  pid_t pid = 0;
  Ran ran;
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0) {
    // read reports the end only once all write ends are closed, so the parent's copy has to go
    // first. Draining the pipe before waitpid keeps a child with much output from blocking on a
    // full pipe.
    close(fds[1]);
    char buffer[4096];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) ran.out.append(buffer, n);
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal gives -1, the same status as one that never started.
    ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  } else {
    close(fds[1]);
  }
  close(fds[0]);
  posix_spawn_file_actions_destroy(&actions);
  return ran;
}

class SettingsTool : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    UsePrivateOdbcConfig();
    fs::create_directories(home_.path() + "/zorvdata");
    // xml.txt picks the storage mode: no file means INI, a blank line means XML files, a
    // connection string means the database.
    if (GetParam() == "xml") WriteFile(home_.path() + "/zorvdata/xml.txt", "\r\n");
    if (GetParam() == "database")
      WriteFile(home_.path() + "/zorvdata/xml.txt", "Provider=SQLite;Data Source=" + home_.file("s.db") + "\r\n");
  }
  // Each call is a new process, so a value set by one reaches the next through storage alone.
  // ODBCSYSINI has to be set by then, as a std::string cannot be built from a null pointer.
  Ran Tool(std::vector<std::string> args) {
    args.insert(args.begin(), "settings");
    return RunProgram(BinPath("zorvtool"), args,
                      {{"SCRIVANEZORV_HOME", home_.path()}, {"ODBCSYSINI", std::getenv("ODBCSYSINI")}});
  }
  TempFolder home_;
};

TEST_P(SettingsTool, SetThenGet) {
  const std::string value = "mail <&> \"x\" \xC3\xA9";
  EXPECT_EQ(Tool({"set", "SMTPHost.Text", value}).status, 0);
  EXPECT_EQ(Tool({"get", "SMTPHost.Text"}).out, value + "\n");
  EXPECT_EQ(Tool({"get", "global", "SMTPPort.Value"}).out, "25\n");

  // 7 and 07 name the same form, and without --form the value set for it does not show.
  EXPECT_EQ(Tool({"set", "form", "EmailTO.Text", "to@example.com", "--form", "7"}).status, 0);
  EXPECT_EQ(Tool({"get", "EmailTO.Text", "--form", "07"}).out, "to@example.com\n");
  EXPECT_EQ(Tool({"get", "EmailTO.Text"}).out, "NO TO\n");

  EXPECT_EQ(Tool({"save", "formlanguage", "MessageText.Lines", "one\ntwo", "--lang", "DE", "--company", "O'Neil"}).status, 0);
  EXPECT_EQ(Tool({"get", "MessageText.Lines", "--lang", "DE", "--company", "O'Neil"}).out, "one\ntwo\n");

  EXPECT_EQ(Tool({"set", "RunAsUserPassword.Text", "pw"}).status, 0);
  EXPECT_EQ(Tool({"get", "RunAsUserPassword.Text"}).out, "********\n");
  EXPECT_EQ(Tool({"get", "RunAsUserPassword.Text", "--reveal"}).out, "pw\n");

  // Exit status 2 covers an unknown setting as well as a known one asked of the wrong store.
  EXPECT_EQ(Tool({"get", "NoSuch.Text"}).status, 2);
  EXPECT_EQ(Tool({"get", "form", "SMTPHost.Text"}).status, 2);

  const bool xml = GetParam() == "xml";
  EXPECT_EQ(fs::exists(home_.path() + "/zorvdata/scrivanezorv.xml"), xml);
  EXPECT_EQ(fs::exists(home_.path() + "/zorvdata/scrivanezorvform07.ini"), GetParam() == "ini");
}

TEST_P(SettingsTool, UserPrintersAreAlwaysIni) {
  // Bob and bob share one folder, named in lower case, and the file is INI in each of the three
  // modes.
  EXPECT_EQ(Tool({"set", "Printer2.Text", "Laser [2]", "--user", "Bob"}).status, 0);
  EXPECT_EQ(Tool({"get", "userprinters", "Printer2.Text", "--user", "bob"}).out, "Laser [2]\n");
  EXPECT_TRUE(fs::exists(home_.path() + "/userdata/bob/scrivanezorvview.ini"));
}

INSTANTIATE_TEST_SUITE_P(Modes, SettingsTool, ::testing::Values("ini", "xml", "database"));

// A job process whose settings database does not answer still runs on the
// settings of the files.
TEST(SettingsJob, RunsWhenTheDatabaseIsDown) {
  TempFolder home;
  // Port 1 on the loopback address normally has no listener, so the connection is refused at once
  // instead of timing out.
  WriteFile(home.path() + "/zorvdata/xml.txt",
            "Provider=PostgreSQL;Data Source=127.0.0.1,1;Initial Catalog=x;User ID=zorv;Password=Job-Secret-1\r\n");
  WriteFile(home.path() + "/zorvdata/scrivanezorv.xml",
            "<?xml version=\"1.0\"?>\r\n<Configuration>\r\n  <LogLevel_Value>5</LogLevel_Value>\r\n</Configuration>\r\n");
  WriteFile(home.path() + "/job.ps", "%!PS-Adobe-3.0\n%%Title: t\nshowpage\n");
  UsePrivateOdbcConfig();
  // Started as root, a job runs as the owner of the program folder.
  if (geteuid() == 0) {
    // lchown changes a link itself and not its target. The iterator leaves out the top folder,
    // which therefore gets a chown of its own. Both must follow the last WriteFile, or root would
    // still own a file the job works with.
    for (const auto& e : fs::recursive_directory_iterator(home.path())) ASSERT_EQ(lchown(e.path().c_str(), 7, 7), 0);
    ASSERT_EQ(chown(home.path().c_str(), 7, 7), 0);  // lp
  }
  Ran ran = RunProgram(BinPath("scrivanezorv"), {home.path() + "/job.ps"},
                       {{"SCRIVANEZORV_HOME", home.path()},
                        {"ODBCSYSINI", std::getenv("ODBCSYSINI")},
                        {"REDMON_USER", "alice"},
                        {"REDMON_PORT", "ZThread07"}});
  EXPECT_EQ(ran.status, 0);
  const std::string log = ReadFile(home.path() + "/zorvlog/log.txt");
  EXPECT_NE(log.find("Read global settings"), std::string::npos) << log;  // level 5 came from the file
  EXPECT_EQ(log.find("Job-Secret-1"), std::string::npos);
}

// `find <program folder> -perm /o+r -name '*.ini'` finds no store after a
// job: a store an older build left readable is closed at the job's start,
// and whatever the job writes is closed too.
TEST(SettingsJob, LeavesNoStoreReadableByOthers) {
  TempFolder home;
  WriteFile(home.path() + "/zorvdata/scrivanezorv.ini",
            "[TForm1]\r\nSMTPPassword_Text=" + ScrambleText("Job-Secret-2") + "\r\n");
  WriteFile(home.path() + "/zorvdata/scrivanezorvform01.ini", "[TForm1]\r\nPDFOwnerPassword1_Text=x\r\n");
  WriteFile(home.path() + "/job.ps", "%!PS-Adobe-3.0\n%%Title: t\nshowpage\n");
  // chmod sets exactly 0644, whatever mode the files were created with, so other accounts can read
  // both when the job starts.
  for (const char* store : {"/zorvdata/scrivanezorv.ini", "/zorvdata/scrivanezorvform01.ini"})
    ASSERT_EQ(::chmod((home.path() + store).c_str(), 0644), 0);
  if (geteuid() == 0) {
    for (const auto& e : fs::recursive_directory_iterator(home.path())) ASSERT_EQ(lchown(e.path().c_str(), 7, 7), 0);
    ASSERT_EQ(chown(home.path().c_str(), 7, 7), 0);  // lp
  }
  Ran ran = RunProgram(BinPath("scrivanezorv"), {home.path() + "/job.ps"},
                       {{"SCRIVANEZORV_HOME", home.path()}, {"REDMON_USER", "alice"}, {"REDMON_PORT", "ZThread03"}});
  EXPECT_EQ(ran.status, 0);
  std::vector<std::string> open;
  for (const auto& e : fs::recursive_directory_iterator(home.path())) {
    const std::string name = e.path().filename().string();
    // Names under four characters are skipped first, as size() - 4 would wrap round and make
    // substr throw.
    if (!e.is_regular_file() || name.size() < 4 || ToLower(name.substr(name.size() - 4)) != ".ini") continue;
    if ((e.status().permissions() & fs::perms::others_read) != fs::perms::none) open.push_back(e.path().string());
  }
  // front() is evaluated only when the check fails, and then the list has an entry.
  EXPECT_TRUE(open.empty()) << open.front();
  const std::string log = ReadFile(home.path() + "/zorvlog/log.txt");
  EXPECT_NE(log.find("scrivanezorv.ini was readable by other accounts"), std::string::npos) << log;
  EXPECT_EQ(log.find("Job-Secret-2"), std::string::npos);
}

}  // namespace
}  // namespace zorv::test
