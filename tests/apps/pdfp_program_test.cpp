// The PDF printing tool as a program (zorvgs/pdfp), printing on a private
// cupsd: its exit status says whether CUPS took the job.
#include <gtest/gtest.h>

#include "pdf_fixtures.h"
#include "peers/private_cupsd.h"
#include "test_support.h"

namespace zorv {
namespace {

// Puts the program's path ahead of the given arguments and returns the finished run, with a limit
// of 60 seconds. The test below first follows one accepted job into the private cupsd, then checks
// the calls that must fail.
ProcessResult Pdfp(std::vector<std::string> args) {
  ProcessRequest request;
  request.Arguments = {test::BinPath("zorvgs/pdfp")};
  request.Arguments.insert(request.Arguments.end(), args.begin(), args.end());
  request.Timeout = std::chrono::seconds(60);
  return RunProcess(request);
}

TEST(PdfpProgram, ExitStatusSaysWhetherTheJobWasTaken) {
  test::PrivateCupsd cups;
  if (!cups.failure().empty()) GTEST_SKIP() << cups.failure();
  ASSERT_TRUE(cups.AddDriverQueue("Front", "Front office", test::kTrayPpd));
  test::TempFolder dir;
  const std::string pdf = dir.file("x.pdf");
  ASSERT_TRUE(test::MakePdf(test::NumberedPagesPostScript(1), pdf));

  ProcessResult r = Pdfp({"-printer", "Front", "-tray", "3", "-copies", "2", "-title", "T", pdf});
  EXPECT_EQ(r.ExitCode, 0) << r.Errors;
  test::PrivateCupsd::CapturedJob job;
  ASSERT_TRUE(cups.WaitForJob(1, job));
  EXPECT_EQ(job.Title, "T");
  EXPECT_EQ(job.Copies, "2");
  // The added spaces let the option match as a whole word even at either end of the list, so
  // Tray20 would not pass for Tray2. Tray number 3 is expected as the slot named Tray2.
  EXPECT_NE((" " + job.Options + " ").find(" InputSlot=Tray2 "), std::string::npos) << job.Options;

  struct Case {
    std::vector<std::string> args;
    const char* said;
  };
  // Each case breaks one thing only: a queue never added with a readable PDF, then the real queue
  // with a file never made.
  const Case refused[] = {
      {{"-printer", "Nowhere", "-title", "T", pdf}, "no printer"},
      {{"-printer", "Front", "-title", "T", dir.file("missing.pdf")}, "cannot read"},
  };
  for (const Case& c : refused) {
    r = Pdfp(c.args);
    EXPECT_NE(r.ExitCode, 0) << c.said;
    EXPECT_NE(r.Errors.find(c.said), std::string::npos) << r.Errors;
  }
  EXPECT_EQ(Pdfp({}).ExitCode, 2) << "no arguments: the usage";
}

}  // namespace
}  // namespace zorv
