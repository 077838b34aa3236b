// zorvtool analyse, run as a program against a home folder.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/core_fixture.h"
#include "pdf_fixtures.h"

namespace zorv::test {
namespace {

// Runs the zorvtool program in a process of its own and checks its exit code and printed text. The
// fixture writes a rule file and a records file into a temporary home folder, and Analyse starts
// the tool with that folder as its home. Standard output and standard error arrive in one string,
// so a test can look for results and error messages alike. An exit of -1 means that the tool did
// not start or did not end by itself.
struct ToolRun {
  int exit = -1;
  std::string out;
};

ToolRun RunZorvtool(const std::string& home, std::vector<std::string> args) {
  args.insert(args.begin(), BinPath("zorvtool"));
  std::vector<char*> argv;
  // The pointers lead into the strings of args, so args must not change from here until the spawn;
  // the loop takes references because a copy would be gone after each round.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // This is the child's whole environment: nothing is inherited from the test run, so the caller's
  // locale and home setting cannot alter the output.
  std::vector<std::string> envText = {"SCRIVANEZORV_HOME=" + home, "LC_ALL=C", "TMPDIR=" + home};
  std::vector<char*> env;
  for (auto& e : envText) env.push_back(e.data());
  env.push_back(nullptr);
  ToolRun run;
  int fds[2];
  if (pipe(fds) != 0) return run;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent's write end must be closed before reading, or read would never report the end of
  // the output.
  close(fds[1]);
  char buf[4096];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) run.out.append(buf, static_cast<std::size_t>(n));
  close(fds[0]);
  // After a failed spawn there is no child to wait for. Otherwise the wait comes after the
  // reading, since a child with more output than the pipe holds would block while the parent
  // waited.
  if (rc != 0) return run;
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) run.exit = WEXITSTATUS(status);
  return run;
}

class ZorvtoolAnalyseTest : public CoreTest {
 protected:
  ZorvtoolAnalyseTest() {
    // The first rule matches a document name such as Quote 17 and writes 7; the second picks the
    // 4711 out of INV4711.
    WriteFile(home.file("zorvdata/scrivanezorvtranslate.txt"), "Quote ??\t0\t0\t0\t7\r\nINV????\t0\t0\t0\t????\t0\t0\t0\t0\t\t0\t0\t9\r\n");
    // INV4711 stands before Invoice here, but the tool is expected to print Invoice first.
    WriteFile(home.file("records.xml"),
              "PAGE:1\r\nREC(500,100,700,140):RGB(0,0,0):INV4711\r\nREC(100,90,400,145):RGB(0,0,0):Invoice\r\nPAGE:2\r\n");
  }
  ToolRun Analyse(std::vector<std::string> args) { return RunZorvtool(home.path(), std::move(args)); }
};

TEST_F(ZorvtoolAnalyseTest, PrintsTheRecordsAndTheLists) {
  const ToolRun run = Analyse({"analyse", "--records", home.file("records.xml"), "--docname", "Quote 17", "--form", "2"});
  ASSERT_EQ(run.exit, 0) << run.out;
  EXPECT_NE(run.out.find("Page text records\n"
                         "  RGB(0,0,0):7\n"
                         "  PAGE:1\n"
                         "  REC(100,90,400,145):RGB(0,0,0):Invoice\n"
                         "  REC(500,100,700,140):RGB(0,0,0):INV4711\n"
                         "  REC(500,100,700,140):RGB(0,0,9):4711\n"
                         "  PAGE:2\n"),
            std::string::npos)
      << run.out;
  // The document name's rule wrote 7 in the command colour (black here): the
  // job's form became 07.
  EXPECT_NE(run.out.find("Job form 07"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("FormSwitchList ("), std::string::npos);
  EXPECT_NE(run.out.find("ArchiveCommandList ("), std::string::npos);
}

TEST_F(ZorvtoolAnalyseTest, ReadsAPdf) {
  ASSERT_TRUE(MakePdf("%!PS\n/Helvetica findfont 10 scalefont setfont 0 0.5 0 setrgbcolor 72 700 moveto (INV0815) show "
                      "showpage\n",
                      home.file("job.pdf")));
  const ToolRun run = Analyse({"analyse", home.file("job.pdf")});
  ASSERT_EQ(run.exit, 0) << run.out;
  // The left edge of 72 points comes out as 108, which is 72 times 1.5; the other edges are not
  // checked. The green of 0.5 becomes 128, from 127.5 rounded up.
  EXPECT_NE(run.out.find("  PAGE:1\n  REC(108,"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find(":RGB(0,128,0):INV0815\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("pages 1\n"), std::string::npos) << run.out;
}

TEST_F(ZorvtoolAnalyseTest, RefusesWhatItCannotRead) {
  EXPECT_EQ(Analyse({"analyse"}).exit, 2);
  // The form number is refused as a usage error, exit 2, before the file matters: an unreadable
  // input gives 1.
  EXPECT_EQ(Analyse({"analyse", "x.pdf", "--form", "100"}).exit, 2);
  EXPECT_EQ(Analyse({"analyse", home.file("missing.pdf")}).exit, 1);
  // Replaces the fixture's records with one whose second coordinate is no number.
  WriteFile(home.file("records.xml"), "PAGE:1\r\nREC(1,x,3,4):RGB(0,0,0):a\r\n");
  const ToolRun bad = Analyse({"analyse", "--records", home.file("records.xml")});
  EXPECT_EQ(bad.exit, 1);
  EXPECT_NE(bad.out.find("'x' is not a valid integer value"), std::string::npos) << bad.out;
}

}  // namespace
}  // namespace zorv::test
