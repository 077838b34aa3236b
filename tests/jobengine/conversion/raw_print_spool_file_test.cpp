// The job's spool copy printed raw on a private CUPS scheduler whose backend
// keeps what it receives.
#include "jobengine/conversion/raw_print_spool_file.h"

#include <gtest/gtest.h>

#include <cups/cups.h>

#include <algorithm>
#include <fstream>

#include "peers/private_cupsd.h"

namespace zorv::test {
namespace {

class RawPrintSpoolFileTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    cupsd_ = new PrivateCupsd;
    if (cupsd_->failure().empty()) {
      cupsSetServer(cupsd_->socket().c_str());
      queueReady_ = cupsd_->AddCaptureQueue("capq");
    }
  }
  static void TearDownTestSuite() {
    delete cupsd_;
    cupsd_ = nullptr;
  }
  void SetUp() override {
    if (!cupsd_->failure().empty()) GTEST_SKIP() << cupsd_->failure();
    ASSERT_TRUE(queueReady_);
  }
  static PrivateCupsd* cupsd_;
  static bool queueReady_;
};
PrivateCupsd* RawPrintSpoolFileTest::cupsd_ = nullptr;
bool RawPrintSpoolFileTest::queueReady_ = false;

TEST_F(RawPrintSpoolFileTest, SpoolCopyOfTheJobWithAWindowsTitle) {
  TempFolder dir;
  Runtime rt;
  rt.job.folders.SpoolFile = dir.file("spoolfile.txt");
  std::ofstream(rt.job.folders.SpoolFile, std::ios::binary) << "\x1b" "E" "Rechnung\r\n\f";
  int before = 0;
  cups_job_t* jobs = nullptr;
  int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, "capq", 0, CUPS_WHICHJOBS_ALL);
  for (int i = 0; i < count; ++i) before = std::max(before, jobs[i].id);
  cupsFreeJobs(count, jobs);
  RawPrintSpoolFile(rt.job, "capq", "Rechnung M\xe4rz");  // Windows-1252
  std::string received, title;
  ASSERT_TRUE(cupsd_->WaitForJob(before + 1, received, title));
  EXPECT_EQ(received, "\x1b" "E" "Rechnung\r\n\f");
  EXPECT_EQ(title, "Rechnung M\xc3\xa4rz");
}

}  // namespace
}  // namespace zorv::test
