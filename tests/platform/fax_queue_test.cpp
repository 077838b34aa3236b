// The system's own fax queue: jobs written whole, listed in submit order,
// read, copied, cancelled, and submitted by several processes at once.
#include "platform/faxqueue/fax_queue.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "test_support.h"

namespace zorv::faxqueue {
namespace {

namespace fs = std::filesystem;

FaxJob SampleJob(const std::string& number) {
  FaxJob job;
  job.Body = "/tmp/01EN" + number + ".tif";
  job.DocumentName = "Invoice 42";
  job.Priority = 2;
  job.RecipientNumber = number;
  job.RecipientName = "Beta Ltd";
  job.CoverPageType = 2;
  job.CoverPage = "GENERIC";
  job.Note = "first line\r\nsecond = line \"quoted\"";
  job.ReceiptType = 1;
  job.ReceiptAddress = "alice@example.com";
  job.AttachFaxToReceipt = false;
  job.Subject = "Invoice; 42 [x]";
  job.Sender.Email = "alice@example.com";
  job.Sender.Company = "Acme";
  job.Sender.TSID = "+31 20 7654321";
  return job;
}

class FaxQueue : public ::testing::Test {
 protected:
  test::TempFolder dir;
  std::string queue = dir.file("zorvfaxqueue");
  std::string tiff = dir.file("fax.tif");
  void SetUp() override { test::WriteFile(tiff, "II*\0fax image"); }
};

TEST_F(FaxQueue, JobReadsBackAsSubmitted) {
  const auto now = Clock::from_time_t(Clock::to_time_t(Clock::now()));
  FaxJob job = SampleJob("+31201234567");
  std::string error;
  const std::string id = SubmitFaxJob(queue, job, tiff, now, error);
  ASSERT_FALSE(id.empty()) << error;
  FaxJob read;
  ASSERT_TRUE(ReadFaxJob(queue, id, read));
  job.Id = id;
  job.OriginalScheduledTime = now;
  EXPECT_EQ(read, job);
  const std::string ini = test::ReadFile(queue + "/" + id + "/job.ini");
  EXPECT_NE(ini.find("Recipient.Number=+31201234567\r\n"), std::string::npos) << ini;
  EXPECT_NE(ini.find("Sender.Email=alice@example.com\r\n"), std::string::npos) << ini;
  EXPECT_NE(ini.find("ScheduleType=0\r\n"), std::string::npos) << ini;

  const Outcome copied = CopyFaxTiff(queue, id, dir.file("copy.tif"));
  ASSERT_FALSE(copied.failed()) << copied.Failure;
  EXPECT_EQ(test::ReadFile(dir.file("copy.tif")), test::ReadFile(tiff));
}

TEST_F(FaxQueue, ScheduledJobIsDueAtItsTimeOthersAtSubmission) {
  const auto now = Clock::from_time_t(Clock::to_time_t(Clock::now()));
  FaxJob later = SampleJob("1");
  later.ScheduleType = ScheduleAtTime;
  later.ScheduleTime = now + std::chrono::hours(3);
  FaxJob discount = SampleJob("2");
  discount.ScheduleType = ScheduleDiscountPeriod;
  std::string error;
  ASSERT_FALSE(SubmitFaxJob(queue, later, tiff, now, error).empty()) << error;
  ASSERT_FALSE(SubmitFaxJob(queue, discount, tiff, now, error).empty()) << error;
  const auto jobs = ListFaxJobs(queue);
  ASSERT_EQ(jobs.size(), 2u);
  EXPECT_EQ(jobs[0].OriginalScheduledTime, now + std::chrono::hours(3));
  EXPECT_EQ(jobs[1].OriginalScheduledTime, now);
}

TEST_F(FaxQueue, ListsInSubmitOrderAndForgetsCancelledJobs) {
  std::string error;
  std::vector<std::string> ids;
  for (int i = 0; i < 12; ++i) ids.push_back(SubmitFaxJob(queue, SampleJob(std::to_string(i)), tiff, Clock::now(), error));
  // What is not a whole job is passed over: a submission in progress, a stray file.
  fs::create_directories(queue + "/.submit-0000000099");
  fs::create_directories(queue + "/0000000098");
  test::WriteFile(queue + "/0000000097", "not a job");
  auto jobs = ListFaxJobs(queue);
  ASSERT_EQ(jobs.size(), 12u);
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(jobs[i].Id, ids[i]);
    EXPECT_EQ(jobs[i].RecipientNumber, std::to_string(i));
  }
  const Outcome cancelled = CancelFaxJob(queue, ids[3]);
  ASSERT_FALSE(cancelled.failed()) << cancelled.Failure;
  EXPECT_FALSE(fs::exists(queue + "/" + ids[3]));
  EXPECT_EQ(ListFaxJobs(queue).size(), 11u);
  EXPECT_TRUE(CancelFaxJob(queue, ids[3]).failed()) << "a job goes once";
  FaxJob job;
  for (const char* id : {"../etc", "", "12a", "/0000000001"}) {
    EXPECT_FALSE(ReadFaxJob(queue, id, job)) << id;
    EXPECT_TRUE(CancelFaxJob(queue, id).failed()) << id;
    EXPECT_TRUE(CopyFaxTiff(queue, id, dir.file("x.tif")).failed()) << id;
  }
}

TEST_F(FaxQueue, MissingImageQueuesNothing) {
  std::string error;
  EXPECT_TRUE(SubmitFaxJob(queue, SampleJob("1"), dir.file("none.tif"), Clock::now(), error).empty());
  EXPECT_NE(error.find("none.tif"), std::string::npos) << error;
  EXPECT_TRUE(ListFaxJobs(queue).empty());
}

TEST_F(FaxQueue, ProcessesSubmittingAtOnceGetDistinctWholeJobs) {
  constexpr int kProcesses = 6, kJobs = 15;
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      std::string error;
      for (int i = 0; i < kJobs; ++i)
        if (SubmitFaxJob(queue, SampleJob(std::to_string(p * 100 + i)), tiff, Clock::now(), error).empty()) _exit(1);
      _exit(0);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const auto jobs = ListFaxJobs(queue);
  ASSERT_EQ(jobs.size(), static_cast<std::size_t>(kProcesses * kJobs));
  std::set<std::string> numbers;
  for (const FaxJob& job : jobs) numbers.insert(job.RecipientNumber);
  EXPECT_EQ(numbers.size(), jobs.size()) << "every submission is its own job";
  // Within one process the queue keeps the order of submission.
  for (int p = 0; p < kProcesses; ++p) {
    int last = -1;
    for (const FaxJob& job : jobs) {
      const int n = std::stoi(job.RecipientNumber);
      if (n / 100 != p) continue;
      EXPECT_GT(n, last);
      last = n;
    }
  }
}

TEST_F(FaxQueue, ConfigurationDefaultsAndTsidSwitch) {
  QueueConfiguration c = ReadQueueConfiguration(queue);
  EXPECT_EQ(c.DiscountRateStart, "20:00");
  EXPECT_EQ(c.DiscountRateEnd, "07:00");
  EXPECT_FALSE(c.UseDeviceTsid);
  test::WriteFile(queue + "/queue.ini", "[Configuration]\nDiscountRateStart=22:00\nDiscountRateEnd=06:00\n");
  const Outcome written = WriteUseDeviceTsid(queue, true);
  ASSERT_FALSE(written.failed()) << written.Failure;
  c = ReadQueueConfiguration(queue);
  EXPECT_EQ(c.DiscountRateStart, "22:00") << "the other values stay";
  EXPECT_EQ(c.DiscountRateEnd, "06:00");
  EXPECT_TRUE(c.UseDeviceTsid);
}

}  // namespace
}  // namespace zorv::faxqueue
