#include "jobengine/output/output_target_lock.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "common/files/path_rules.h"
#include "jobengine/output/default_output.h"
#include "output_fixture.h"
#include "platform/pdf/pdf_operations.h"

namespace zorv {
namespace {

namespace fs = std::filesystem;

class OutputTargetLock : public test::OutputTest {
 protected:
  void SetUp() override {
    OutputTest::SetUp();
    rt.job.PageHasNoDestination = true;
    rt.job.PageAlsoPrinted = false;
  }
  std::string OutputPdf() const { return Home("userdata/demo/Output Tray/Output.pdf"); }

  // Runs the default output of one job, whose PDF is `page`, in a process of
  // its own, as a job process would; whether it ended well.
  bool RunJob(const std::string& page, int number) {
    const std::string folder = Home("zorvtemp/job" + std::to_string(number));
    fs::create_directories(folder);
    fs::copy_file(page, JoinPath(folder, rt.brand.FilePrefix + "temp.pdf"));
    const pid_t pid = ::fork();
    if (pid < 0) return false;
    if (pid == 0) {
      rt.job.folders.PortTempFolder = folder;
      DefaultOutput(rt, rt.job);
      ::_exit(0);
    }
    int status = 0;
    return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
};

// Two servers' job streams append to one output tray at once: every page
// arrives once.
TEST_F(OutputTargetLock, TwoStreamsOfJobsAppendEveryPageOnce) {
  constexpr int kJobsEach = 12, kStreams = 2, kPages = kJobsEach * kStreams;
  ASSERT_TRUE(test::MakePdf(test::PagesPostScript("Job", kPages), Home("all.pdf")));
  const std::vector<std::string> pages = pdf::Burst({Home("all.pdf"), ""}, Home("page%d.pdf"), {});
  ASSERT_EQ(pages.size(), static_cast<std::size_t>(kPages));
  fs::create_directories(fs::path(OutputPdf()).parent_path());

  int gate[2];
  ASSERT_EQ(::pipe(gate), 0);
  std::vector<pid_t> streams;
  for (int s = 0; s < kStreams; ++s) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(gate[1]);
      char c;
      while (::read(gate[0], &c, 1) > 0) {
      }
      bool ok = true;
      for (int j = s; j < kPages; j += kStreams) ok = RunJob(pages[j], j) && ok;
      ::_exit(ok ? 0 : 1);
    }
    streams.push_back(pid);
  }
  ::close(gate[0]);
  ::close(gate[1]);  // both streams start now
  for (pid_t pid : streams) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::vector<std::string> got = test::PageTexts(OutputPdf()), expected;
  for (int p = 1; p <= kPages; ++p) expected.push_back("Job " + std::to_string(p));
  std::sort(got.begin(), got.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(got, expected);
}

}  // namespace
}  // namespace zorv
