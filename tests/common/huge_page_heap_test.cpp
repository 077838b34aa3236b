#include "common/huge_page_heap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "common/process_runner.h"

namespace zorv {
namespace {

// Whether the kernel was asked for huge pages in the mapping that holds
// `address` (the "hg" flag of /proc/self/smaps).
bool AdvisedHuge(const void* address) {
  const auto at = reinterpret_cast<std::uintptr_t>(address);
  std::ifstream smaps("/proc/self/smaps");
  std::string line;
  bool inside = false;
  while (std::getline(smaps, line)) {
    unsigned long start = 0, end = 0;
    char dash = 0;
    if (std::sscanf(line.c_str(), "%lx%c%lx", &start, &dash, &end) == 3 && dash == '-') {
      inside = start <= at && at < end;
    } else if (inside && line.rfind("VmFlags:", 0) == 0) {
      return (line + " ").find(" hg ") != std::string::npos;
    }
  }
  return false;
}

// Allocates on a new thread after the thread's own call, and says whether
// that block lies in advised memory.
bool ThreadBlockAdvised() {
  bool advised = false;
  std::thread([&] {
    UseHugePagesForThreadHeap();
    auto block = std::make_unique<char[]>(4096);
    advised = AdvisedHuge(block.get());
  }).join();
  return advised;
}

class HugePageHeapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (BuiltWithAddressSanitizer()) GTEST_SKIP() << "the sanitizer's allocator takes no advice";
    if (!std::filesystem::exists("/sys/kernel/mm/transparent_hugepage/enabled"))
      GTEST_SKIP() << "this kernel has no transparent huge pages";
    // A fresh process: the heap of one that ran earlier tests has grown already.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
  }
};

// Each case in a process of its own: the heap's settings are the whole process's.
TEST_F(HugePageHeapTest, MainAndThreadHeapsAreAdvisedOnceTheProcessChoseHugePages) {
  EXPECT_EXIT(
      {
        UseHugePagesForHeap();
        // A large block, taken from the heap now: its middle lies in fresh memory.
        auto block = std::make_unique<char[]>(8 << 20);
        const bool main = AdvisedHuge(block.get() + (4 << 20));
        std::exit((main ? 0 : 1) + (ThreadBlockAdvised() ? 0 : 2));
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(HugePageHeapTest, ThreadHeapsStayAsTheyAreInAProcessThatDidNotChoose) {
  EXPECT_EXIT(std::exit(ThreadBlockAdvised() ? 1 : 0), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace zorv
