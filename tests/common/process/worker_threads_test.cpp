// Parts of a page run shared out to threads.
#include "common/process/worker_threads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <stdexcept>
#include <thread>
#include <vector>

namespace zorv::test {
namespace {

TEST(WorkerThreads, SmallDocumentsStayOnOneThread) {
  for (int pages : {0, 1, 15, 31}) EXPECT_EQ(PageWorkerThreads(pages), 1) << pages;
  EXPECT_GE(PageWorkerThreads(500), 1);
  EXPECT_LE(PageWorkerThreads(500), 8);
  EXPECT_LE(PageWorkerThreads(100000), 8);
}

// Each reading thread holds a copy of the document: a large one on a
// many-core server must not take a thread per core.
TEST(WorkerThreads, LargeDocumentsTakeAtMostFourThreads) {
  for (int pages : {64, 500, 100000}) EXPECT_LE(PageWorkerThreads(pages), 4) << pages;
}

TEST(WorkerThreads, EveryPartRunsOnce) {
  for (const int threads : {1, 3, 8}) {
    std::vector<std::atomic<int>> runs(50);
    ForEachPart(50, threads, [&](int part) { ++runs[static_cast<std::size_t>(part)]; });
    for (const std::atomic<int>& r : runs) EXPECT_EQ(r.load(), 1) << threads;
  }
  ForEachPart(0, 4, [](int) { ADD_FAILURE() << "no parts, no calls"; });
}

TEST(WorkerThreads, AFailingPartIsThrownAfterTheOthersEnded) {
  std::atomic<int> done{0};
  EXPECT_THROW(ForEachPart(20, 4,
                           [&](int part) {
                             if (part == 7) throw std::runtime_error("part 7");
                             ++done;
                           }),
               std::runtime_error);
  EXPECT_EQ(done.load(), 19);
}

// The threads are kept for the whole process, and work is shared out from
// them too (pages whose parts are shared out again).
TEST(WorkerThreads, WorkSharedOutFromAWorkerRunsThereToo) {
  std::vector<std::atomic<int>> runs(16 * 16);
  ForEachPart(16, 8, [&](int outer) {
    ForEachPart(16, 8, [&](int inner) { ++runs[static_cast<std::size_t>(outer * 16 + inner)]; });
  });
  for (const std::atomic<int>& r : runs) EXPECT_EQ(r.load(), 1);
}

TEST(WorkerThreads, MoreHelpersThanWorkersStillEndOnce) {
  std::atomic<int> helpers{0}, own{0};
  RunAlongside(1000, [&] { ++helpers; }, [&] { ++own; });
  EXPECT_EQ(own.load(), 1);
  EXPECT_LE(helpers.load(), 7);
  RunAlongside(0, [&] { ADD_FAILURE() << "no helpers asked for"; }, [&] { ++own; });
  EXPECT_EQ(own.load(), 2);
}

// With the tuning switch off, in a process of its own (the switch and the
// pool are the whole process's): no thread starts and every part runs on
// the calling thread.
TEST(WorkerThreads, TuningOffRunsEveryPartOnTheCallingThread) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        ::setenv("ZORV_TUNING", "off", 1);
        StartWorkerThreads();
        std::vector<std::thread::id> ranOn(64);
        ForEachPart(64, 8, [&](int part) { ranOn[static_cast<std::size_t>(part)] = std::this_thread::get_id(); });
        const bool caller = std::all_of(ranOn.begin(), ranOn.end(),
                                        [](std::thread::id id) { return id == std::this_thread::get_id(); });
        const auto tasks = std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                                         std::filesystem::directory_iterator());
        std::exit((caller ? 0 : 1) + (tasks == 1 ? 0 : 2) + (PageWorkerThreads(500) == 1 ? 0 : 4));
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace zorv::test
