// Raw printing against a private CUPS scheduler whose backend keeps what it
// receives.
#include "platform/print/raw_print.h"

#include <gtest/gtest.h>

#include <cups/cups.h>

#include <fstream>

#include "peers/private_cupsd.h"

namespace zorv::test {
namespace {

class RawPrint : public ::testing::Test {
 protected:
  // One scheduler serves the whole suite. cupsSetServer points the CUPS library's default
  // connection at its socket, so calls that name no server reach it and not the machine's own.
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
    // A scheduler that cannot run skips the tests, but a queue that could not be added to a
    // running one fails them.
    if (!cupsd_->failure().empty()) GTEST_SKIP() << cupsd_->failure();
    ASSERT_TRUE(queueReady_);
  }
  static PrivateCupsd* cupsd_;
  static bool queueReady_;
  int nextJob_ = 0;
};
PrivateCupsd* RawPrint::cupsd_ = nullptr;
bool RawPrint::queueReady_ = false;

// Repeatable pseudo-random bytes: the unsigned seed wraps on overflow, and bits 16 to 23 become
// the byte. Seed 1 becomes 1103527590, which gives 0xC6 first.
std::string Bytes(std::size_t n, unsigned seed) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) {
    seed = seed * 1103515245 + 12345;
    s += static_cast<char>(seed >> 16);
  }
  return s;
}

TEST_F(RawPrint, TheQueueReceivesTheFileUnchangedTrailingFeBytesIncluded) {
  TempFolder dir;
  const std::string cases[] = {
      Bytes(300, 1) + "\xfe\xfe\xfe",           // data ending in 0xFE: a mend, these bytes belong to the data
      std::string("\x1b" "E\0\0PCL\0", 8),       // NUL bytes
      Bytes(128, 2),                              // exactly one block
      std::string(257, '\xfe'),                   // nothing but 0xFE
  };
  for (const auto& data : cases) {
    SCOPED_TRACE(data.size());
    // The temporary stream closes at the end of this statement, so the file is complete before it
    // is printed.
    std::ofstream(dir.file("spool"), std::ios::binary | std::ios::trunc) << data;
    // Finished jobs count too, since the new job is expected at the highest id plus one. With no
    // jobs yet, that is 1.
    int before = 0;
    cups_job_t* jobs = nullptr;
    int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, "capq", 0, CUPS_WHICHJOBS_ALL);
    for (int i = 0; i < count; ++i) before = std::max(before, jobs[i].id);
    cupsFreeJobs(count, jobs);
    EXPECT_TRUE(RawPrintFile("capq", "Invoice 42", dir.file("spool")).Succeeded);
    std::string received, title;
    ASSERT_TRUE(cupsd_->WaitForJob(before + 1, received, title));
    EXPECT_EQ(received, data);
    EXPECT_EQ(title, "Invoice 42");
  }
}

TEST_F(RawPrint, FileThatCannotGoOutSaysWhy) {
  TempFolder dir;
  std::ofstream(dir.file("spool"), std::ios::binary) << "data";
  // The file exists here and the queue exists below, so each failure has one cause.
  const RawPrintOutcome noQueue = RawPrintFile("no-such-queue", "x", dir.file("spool"));
  EXPECT_FALSE(noQueue.Succeeded);
  EXPECT_FALSE(noQueue.Error.empty());
  const RawPrintOutcome noFile = RawPrintFile("capq", "x", dir.file("missing"));
  EXPECT_FALSE(noFile.Succeeded);
  EXPECT_NE(noFile.Error.find("cannot read"), std::string::npos);
}

TEST_F(RawPrint, HandleResults) {
  EXPECT_EQ(OpenRawPrintJob("no-such-queue", "", "x"), nullptr);
  EXPECT_EQ(OpenRawPrintJob("capq", "/tmp/file.prn", "x"), nullptr);
  RawPrintHandle job = OpenRawPrintJob("capq", "", "results");
  ASSERT_NE(job, nullptr);
  // Writing nothing, even from a null pointer, counts as success.
  EXPECT_EQ(WriteRawPrintData(job.get(), nullptr, 0), 1);
  EXPECT_EQ(WriteRawPrintData(job.get(), "abc", 3), 1);
  EXPECT_EQ(CloseRawPrintJob(job.get()), 1);
  // Closing leaves the handle itself in place until job goes out of scope, so later calls can
  // still answer -1.
  EXPECT_EQ(CloseRawPrintJob(job.get()), -1);
  EXPECT_EQ(WriteRawPrintData(job.get(), "abc", 3), -1);
  EXPECT_EQ(WriteRawPrintData(nullptr, "abc", 3), -1);
}

}  // namespace
}  // namespace zorv::test
