// zorvtool expand and userfield, run as a program against a home folder.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "core_fixture.h"

extern char** environ;

namespace zorv::test {
namespace {

// Runs zorvtool with SCRIVANEZORV_HOME set; standard output, or "exit N".
std::string RunTool(const std::string& home, std::vector<std::string> args) {
  args.insert(args.begin(), BinPath("zorvtool"));
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> envText = {"SCRIVANEZORV_HOME=" + home, "TZ=UTC", "LC_ALL=C"};
  std::vector<char*> env;
  for (auto& e : envText) env.push_back(e.data());
  env.push_back(nullptr);

  int fds[2];
  if (pipe(fds) != 0) return "pipe failed";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  std::string out;
  char buf[4096];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
  close(fds[0]);
  if (rc != 0) return "spawn failed";
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "exit " + std::to_string(WEXITSTATUS(status));
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

class ZorvtoolExpandTest : public CoreTest {
 protected:
  ZorvtoolExpandTest() {
    WriteFile(home.file("zorvdata/scrivanezorvusers.txt"),
              "DEFAULT USER\tEveryone\t\t\t\t\toffice@example.org\r\n"
              "ANNA\tAnna O'Hara\tAcme\t\t\t\tanna@example.org\t\t\t\t\tlaser~Tray 2\t\t\tlabel~Top\r\n");
  }
  std::string Tool(std::vector<std::string> args) { return RunTool(home.path(), std::move(args)); }
};

TEST_F(ZorvtoolExpandTest, ExpandsForAUserJobAndLanguage) {
  const std::vector<std::string> common = {"--time", "2024-03-05T14:07:09", "--title", "Quarterly report",
                                           "--docname", "Word - Offer 17.docx", "--user", "anna"};
  struct Case {
    std::vector<std::string> extra;
    const char* text;
    const char* expected;
  } cases[] = {
      {{}, "%yyyy%%mm%%dd%-%hh%%nn%%ss% w%ww%", "20240305-140709 w10"},
      {{"--lang", "FR"}, "%dddd% %date%", "mardi 5 mars 2024"},
      {{"--lang", "EN"}, "%mmmm% %language%", "March EN"},
      {{}, "%docname% %documentnumber% %jobtitle%(1,9)", "Offer 17 17 Quarterly"},
      {{}, "%fullname% <%emailaddress%> %username%", "Anna O'Hara <anna@example.org> anna"},
      {{"--slot", "5=ABCDEFG", "--slot", "6=x"}, "%5%(2,4) %5%(2,-1) %5%(4,2) %69% %6%", "BCD BCDEF ABCDEFG(4,2) ABCDEFG x"},
      {{"--sql"}, "name='%fullname%' and t='%jobtitle%'", "name='Anna O''Hara' and t='Quarterly report'"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"expand"};
    args.insert(args.end(), common.begin(), common.end());
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    args.push_back(c.text);
    EXPECT_EQ(Tool(args), c.expected) << c.text;
  }
  EXPECT_EQ(Tool({"expand", "--time", "yesterday", "x"}), "exit 2");
  EXPECT_EQ(Tool({"expand", "--slot", "0=x", "x"}), "exit 2");
}

TEST_F(ZorvtoolExpandTest, UserFieldWithTheFallbackRow) {
  EXPECT_EQ(Tool({"userfield", "anna", "fullname"}), "Anna O'Hara");
  EXPECT_EQ(Tool({"userfield", "ANNA", "printertray2"}), "Top");
  EXPECT_EQ(Tool({"userfield", "stranger", "emailaddress"}), "office@example.org");
  EXPECT_EQ(Tool({"userfield", "NO CC", "emailaddress"}), "");
  EXPECT_EQ(Tool({"userfield", "anna"}), "exit 2");
}

}  // namespace
}  // namespace zorv::test
