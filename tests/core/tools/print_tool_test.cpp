// Print requests through the tool runner, printed on a private cupsd.
#include <gtest/gtest.h>

#include "core/tools/tool_runner.h"
#include "peers/private_cupsd.h"
#include "tool_test_fixture.h"

namespace zorv {
namespace {

// One print server serves the whole suite, since starting it is separate from what a single test
// checks. The tests therefore share its queue and its captured jobs.
class PrintTool : public test::ToolRuntimeTest {
 protected:
  static void SetUpTestSuite() {
    cups_ = new test::PrivateCupsd;
    if (cups_->failure().empty()) {
      ASSERT_TRUE(cups_->AddDriverQueue("zq", "HP LaserJet 4", test::kTrayPpd));
    }
  }
  static void TearDownTestSuite() {
    delete cups_;
    cups_ = nullptr;
  }
  void SetUp() override {
    // Without a running server the tests are skipped with its reason, before the runtime is set up
    // or a PDF is made.
    if (!cups_->failure().empty()) GTEST_SKIP() << cups_->failure();
    ToolRuntimeTest::SetUp();
    ASSERT_TRUE(test::MakePdf(test::NumberedPagesPostScript(1), Temp("job.pdf")));
  }
  static test::PrivateCupsd* cups_;
};
test::PrivateCupsd* PrintTool::cups_ = nullptr;

TEST_F(PrintTool, RequestIsPrintedOnTheQueueWithItsTrayAndOrientation) {
  // The request names the printer's description, while the queue itself is called zq. Tray number
  // 3 must arrive as the slot Tray2, and "Landscape" in the tray name as orientation 4.
  RunTool(rt, rt.job, "zorvgs\\pdfp.exe",
          "-p \"HP LaserJet 4 [L0]~TTray 2 - Landscape (3)~\" ~A~ -title \"Invoice 7\" -copies 2 \"" + Temp("job.pdf") + "\"");
  test::PrivateCupsd::CapturedJob job;
  ASSERT_TRUE(cups_->WaitForJob(1, job));
  EXPECT_EQ(job.Title, "Invoice 7");
  EXPECT_EQ(job.Copies, "2");
  // The added blanks let an option match as a whole word even at either end of the list.
  EXPECT_NE((" " + job.Options + " ").find(" InputSlot=Tray2 "), std::string::npos) << job.Options;
  EXPECT_NE((" " + job.Options + " ").find(" orientation-requested=4 "), std::string::npos) << job.Options;
  EXPECT_EQ(job.Bytes, test::ReadFile(Temp("job.pdf")));
}

TEST_F(PrintTool, AMissingPrinterIsTracedAndNothingWaits) {
  rt.settings.setChecked(S::Debugging_Checked, true);
  RunTool(rt, rt.job, "zorvgs\\pdfp.exe", "-p \"Nowhere\" -title \"T\" -copies 1 \"" + Temp("job.pdf") + "\"");
  EXPECT_NE(LogText().find(" - no printer \"Nowhere\""), std::string::npos) << LogText();
}

}  // namespace
}  // namespace zorv
