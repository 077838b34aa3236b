#include "common/process/huge_page_heap.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/process/process_runner.h"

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

// The share of the pages of [p, p + length) the kernel has mapped.
double MappedShare(const char* p, std::size_t length) {
  const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto start = reinterpret_cast<std::uintptr_t>(p) & ~(page - 1);
  const auto end = reinterpret_cast<std::uintptr_t>(p) + length;
  std::vector<unsigned char> mapped((end - start + page - 1) / page);
  if (::mincore(reinterpret_cast<void*>(start), end - start, mapped.data()) != 0) return -1;
  const auto count = std::count_if(mapped.begin(), mapped.end(), [](unsigned char c) { return c & 1; });
  return static_cast<double>(count) / static_cast<double>(mapped.size());
}

// Where the heap begins (its lowest "[heap]" mapping).
const char* HeapBegin() {
  std::ifstream maps("/proc/self/maps");
  std::uintptr_t lowest = 0;
  for (std::string line; std::getline(maps, line);) {
    unsigned long start = 0;
    if (line.find("[heap]") != std::string::npos && std::sscanf(line.c_str(), "%lx", &start) == 1 &&
        (lowest == 0 || start < lowest))
      lowest = start;
  }
  return reinterpret_cast<const char*>(lowest);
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

// Another thread maps the heap's pages while the heap is in use; what the
// heap holds stays as it was.
TEST_F(HugePageHeapTest, PrefaultMapsTheHeapAheadAndKeepsWhatItHolds) {
  // EINVAL for an advice the kernel does not know (before Linux 5.14).
  if (::madvise(nullptr, 0, 23 /* MADV_POPULATE_WRITE */) != 0 && errno == EINVAL)
    GTEST_SKIP() << "this kernel cannot fault pages in ahead";
  EXPECT_EXIT(
      {
        UseHugePagesForHeap();
        constexpr std::size_t kHeld = 1 << 20;
        auto block = std::make_unique_for_overwrite<char[]>(8 << 20);
        std::fill_n(block.get(), kHeld, 'z');
        char* const fresh = block.get() + (4 << 20);  // never touched
        const double before = MappedShare(fresh, 2 << 20);
        std::thread([] { PrefaultHeap(32 << 20); }).join();
        const bool kept = std::all_of(block.get(), block.get() + kHeld, [](char c) { return c == 'z'; });
        // The whole heap up to there, the part below its huge pages too.
        const char* const begin = HeapBegin();
        const bool mapped = before == 0 && MappedShare(fresh, 2 << 20) == 1 && begin != nullptr &&
                            MappedShare(begin, static_cast<std::size_t>(fresh - begin)) == 1;
        std::exit((kept ? 0 : 1) + (mapped ? 0 : 2));
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(HugePageHeapTest, PrefaultDoesNothingInAProcessThatDidNotChoose) {
  EXPECT_EXIT(
      {
        auto block = std::make_unique_for_overwrite<char[]>(8 << 20);
        char* const fresh = block.get() + (4 << 20);
        PrefaultHeap(32 << 20);
        std::exit(MappedShare(fresh, 2 << 20) == 0 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(HugePageHeapTest, ThreadHeapsStayAsTheyAreInAProcessThatDidNotChoose) {
  EXPECT_EXIT(std::exit(ThreadBlockAdvised() ? 1 : 0), ::testing::ExitedWithCode(0), "");
}

// The kB of anonymous huge pages the process has mapped.
long AnonHugeKb() {
  std::ifstream smaps("/proc/self/smaps");
  long total = 0;
  for (std::string line; std::getline(smaps, line);) {
    long kb = 0;
    if (std::sscanf(line.c_str(), "AnonHugePages: %ld kB", &kb) == 1) total += kb;
  }
  return total;
}

// With the tuning switch off the process maps no huge page at all: not for
// its heap, not even for memory that asks the kernel for them itself.
TEST_F(HugePageHeapTest, TuningOffMapsNoHugePage) {
  EXPECT_EXIT(
      {
        ::setenv("ZORV_TUNING", "off", 1);
        UseHugePagesForHeap();
        auto heap = std::make_unique<char[]>(16 << 20);
        std::fill_n(heap.get(), 16 << 20, 'z');
        std::thread([] { PrefaultHeap(32 << 20); }).join();
        constexpr std::size_t kLength = 8 << 20;
        void* const mapped = ::mmap(nullptr, kLength, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED) std::exit(4);
        ::madvise(mapped, kLength, MADV_HUGEPAGE);
        std::fill_n(static_cast<char*>(mapped), kLength, 'z');
        std::exit(AnonHugeKb() == 0 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace zorv
