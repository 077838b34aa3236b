// Print requests through the tool runner, printed on a private cupsd.
#include <gtest/gtest.h>

#include "core/tool_runner.h"
#include "peers/private_cupsd.h"
#include "tool_test_fixture.h"

namespace zorv {
namespace {

class PrintTool : public test::ToolRuntimeTest {
 protected:
  static void SetUpTestSuite() {
    cups_ = new test::PrivateCupsd;
    if (cups_->running()) {
      ASSERT_TRUE(cups_->AddQueue("zq", "HP LaserJet 4", test::kTrayPpd));
    }
  }
  static void TearDownTestSuite() {
    delete cups_;
    cups_ = nullptr;
  }
  void SetUp() override {
    if (!cups_->running()) GTEST_SKIP() << "cupsd did not start";
    ToolRuntimeTest::SetUp();
    ASSERT_TRUE(test::MakePdf(test::NumberedPagesPostScript(1), Temp("job.pdf")));
  }
  static test::PrivateCupsd* cups_;
};
test::PrivateCupsd* PrintTool::cups_ = nullptr;

TEST_F(PrintTool, RequestIsPrintedOnTheQueueWithItsTrayAndOrientation) {
  RunTool(rt, "zorvgs\\pdfp.exe",
          "-p \"HP LaserJet 4 [L0]~TTray 2 - Landscape (3)~\" ~A~ -title \"Invoice 7\" -copies 2 \"" + Temp("job.pdf") + "\"");
  ASSERT_TRUE(cups_->WaitForJob(1));
  std::string args = test::ReadWholeFile(cups_->Capture("job-1.args"));
  EXPECT_NE(args.find("\nInvoice 7\n2\n"), std::string::npos) << args;
  EXPECT_NE(args.find("\nInputSlot=Tray2 "), std::string::npos) << args;
  EXPECT_NE(args.find(" orientation-requested=4 "), std::string::npos) << args;
  EXPECT_EQ(test::ReadWholeFile(cups_->Capture("job-1.data")), test::ReadWholeFile(Temp("job.pdf")));
}

TEST_F(PrintTool, AMissingPrinterIsTracedAndNothingWaits) {
  rt.settings.setChecked("Debugging.Checked", true);
  RunTool(rt, "zorvgs\\pdfp.exe", "-p \"Nowhere\" -title \"T\" -copies 1 \"" + Temp("job.pdf") + "\"");
  EXPECT_NE(LogText().find(" - no printer \"Nowhere\""), std::string::npos) << LogText();
}

}  // namespace
}  // namespace zorv
