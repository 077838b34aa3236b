// A job of 100 pages with the tuning switch off and on: the same pages in
// the user's tray; off, the job runs on its one thread, on, its threads stay
// one pool. The switch and the pool are the whole process's, so each run is
// this program started again for the probe below, in a process of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/process_runner.h"
#include "core/startup/startup.h"
#include "job_process_fixture.h"
#include "pdf_fixtures.h"
#include "test_support.h"

namespace zorv {
namespace {

namespace fs = std::filesystem;

constexpr const char* kProbeFindings = "ZORV_TEST_TUNING_FINDINGS";
constexpr const char* kProbe = "JobTuningProbe.DISABLED_RunsAJobOfAHundredPages";

// 100 pages, each with its number and a line of text.
const char* const kHundredPages =
    "%!PS-Adobe-3.0\n/Helvetica findfont 14 scalefont setfont\n"
    "1 1 100 { /n exch def 72 720 moveto (Statement page ) show n 4 string cvs show\n"
    "72 700 moveto (Amount due 12.50 EUR) show showpage } for\n";

using JobTuningProbe = test::JobProcessTest;

// Not a case of its own: the case below starts it with a file for its
// findings, the threads the job process has after its job (the worker
// threads are kept to the process's end), then the pages in the tray.
TEST_F(JobTuningProbe, DISABLED_RunsAJobOfAHundredPages) {
  const char* findings = std::getenv(kProbeFindings);
  if (!findings) GTEST_SKIP() << "started by the case below";
  setenv("REDMON_USER", "alice", 1);
  setenv("REDMON_PORT", "ScrivaneZORVThread05", 1);
  setenv("REDMON_DOCNAME", "Statement", 1);
  ASSERT_EQ(StartProgram(rt, {WriteJob(kHundredPages)}), 0);
  std::ostringstream out;
  out << std::distance(fs::directory_iterator("/proc/self/task"), fs::directory_iterator()) << "\n";
  for (const std::string& page : test::PageTexts(home.file("userdata/alice/Output Tray/Output.pdf")))
    out << page << "\n";
  test::WriteFile(findings, out.str());
}

struct Findings {
  int Tasks = -1;
  std::vector<std::string> Pages;
};

Findings RunProbe(const std::string& tuning) {
  const test::TempFolder folder;
  ProcessRequest request;
  request.Arguments = {fs::read_symlink("/proc/self/exe").string(), std::string("--gtest_filter=") + kProbe,
                       "--gtest_also_run_disabled_tests"};
  request.Environment = {std::string(kProbeFindings) + "=" + folder.file("found"), "ZORV_TUNING=" + tuning};
  request.Timeout = std::chrono::minutes(3);
  const ProcessResult result = RunProcess(request);
  EXPECT_EQ(result.ExitCode, 0) << result.Output << result.Errors;
  std::istringstream found(test::ReadFile(folder.file("found")));
  Findings f;
  found >> f.Tasks;
  found.ignore(1);
  for (std::string line; std::getline(found, line);) f.Pages.push_back(line);
  return f;
}

TEST(TuningSwitch, AJobGivesTheSamePagesOnOneThreadWithTheSwitchOff) {
  const Findings off = RunProbe("off");
  const Findings on = RunProbe("on");
  ASSERT_EQ(off.Pages.size(), 100u);
  EXPECT_EQ(off.Pages.front(), "Statement page 1 Amount due 12.50 EUR");
  EXPECT_EQ(off.Pages, on.Pages);
  EXPECT_EQ(off.Tasks, 1);
  // One pool: the cores the job may use at most, the job's own thread among them.
  if (std::thread::hardware_concurrency() > 1) EXPECT_GT(on.Tasks, 1) << "the job shared nothing out";
  EXPECT_LE(on.Tasks, static_cast<int>(std::max(1u, std::thread::hardware_concurrency())) + 2);
}

}  // namespace
}  // namespace zorv
