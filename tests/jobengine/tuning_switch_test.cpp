// A job of 100 pages through the job program with the tuning switch off and
// on: the same pages in the user's tray; off, the job runs on its one
// thread, on, its threads stay one pool. The threads are counted while the
// job runs: a count can only miss threads, and the pool's are kept from
// their start to the job's end.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "common/process/process_runner.h"
#include "pdf_fixtures.h"
#include "test_support.h"

namespace zorv {
namespace {

namespace fs = std::filesystem;

// 100 pages, each with its number and a line of text.
const char* const kHundredPages =
    "%!PS-Adobe-3.0\n/Helvetica findfont 14 scalefont setfont\n"
    "1 1 100 { /n exch def 72 720 moveto (Statement page ) show n 4 string cvs show\n"
    "72 700 moveto (Amount due 12.50 EUR) show showpage } for\n";

struct JobRun {
  int MostThreads = 0;
  std::vector<std::string> Pages;
};

JobRun RunJob(const std::string& tuning) {
  const test::TempFolder home, spool;
  // Started as root, a job runs as the owner of the program folder.
  if (::geteuid() == 0) {
    EXPECT_EQ(::chown(home.path().c_str(), 7, 7), 0);  // lp
  }
  const std::string data = spool.file("job.ps");
  test::WriteFile(data, kHundredPages);
  ProcessRequest request;
  request.Arguments = {test::BinPath("scrivanezorv"), data};
  request.Environment = {"SCRIVANEZORV_HOME=" + home.path(), "REDMON_USER=alice",
                         "REDMON_PORT=ScrivaneZORVThread05", "REDMON_DOCNAME=Statement", "ZORV_TUNING=" + tuning};
  request.CaptureOutput = false;
  request.Timeout = std::chrono::minutes(3);
  std::string error;
  ChildProcess job = ChildProcess::Start(request, error);
  EXPECT_TRUE(job.started()) << error;
  JobRun run;
  const std::string tasks = "/proc/" + std::to_string(job.pid()) + "/task";
  std::optional<ProcessResult> ended;
  while (job.started() && !(ended = job.TryWait())) {
    std::error_code ec;
    const auto count = std::distance(fs::directory_iterator(tasks, ec), fs::directory_iterator());
    if (!ec) run.MostThreads = std::max(run.MostThreads, static_cast<int>(count));
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_TRUE(ended && ended->ExitCode == 0);
  run.Pages = test::PageTexts(home.file("userdata/alice/Output Tray/Output.pdf"));
  return run;
}

TEST(TuningSwitch, AJobGivesTheSamePagesOnOneThreadWithTheSwitchOff) {
  const JobRun off = RunJob("off");
  const JobRun on = RunJob("on");
  ASSERT_EQ(off.Pages.size(), 100u);
  EXPECT_EQ(off.Pages.front(), "Statement page 1 Amount due 12.50 EUR");
  EXPECT_EQ(off.Pages, on.Pages);
  EXPECT_EQ(off.MostThreads, 1);
  // One pool: the cores the job may use at most, the job's own thread among
  // them; beside it at most the thread that loads the libraries during the
  // conversion, the page count and the console's copy of the records.
  EXPECT_LE(on.MostThreads, static_cast<int>(std::max(1u, std::thread::hardware_concurrency())) + 3);
  if (std::thread::hardware_concurrency() > 1) {
    EXPECT_GT(on.MostThreads, 1) << "the job shared nothing out: the count shows nothing";
  }
}

}  // namespace
}  // namespace zorv
