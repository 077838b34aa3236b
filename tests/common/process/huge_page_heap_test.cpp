#include "common/process/huge_page_heap.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <latch>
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
TEST_F(HugePageHeapTest, MainHeapIsAdvisedOnceTheProcessChoseHugePages) {
  EXPECT_EXIT(
      {
        UseHugePagesForHeap();
        // A large block, taken from the heap now: its middle lies in fresh memory.
        auto block = std::make_unique<char[]>(8 << 20);
        std::exit(AdvisedHuge(block.get() + (4 << 20)) ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// `count` blocks of 200 bytes taken and written, kept in `blocks`: the
// faults that took, counted for the process or the calling thread (`who`).
long FaultsTakingSmallBlocks(int count, int who, std::vector<char*>& blocks) {
  constexpr int kBlockSize = 200;
  blocks.reserve(blocks.size() + static_cast<std::size_t>(count));
  rusage before{}, after{};
  ::getrusage(who, &before);
  for (int i = 0; i < count; ++i) {
    blocks.push_back(static_cast<char*>(std::malloc(kBlockSize)));
    std::fill_n(blocks.back(), kBlockSize, 'z');
  }
  ::getrusage(who, &after);
  return after.ru_minflt - before.ru_minflt;
}

// Whether the machine's kernel gives no huge page even when asked.
bool HugePagesTurnedOff() {
  std::ifstream enabled("/sys/kernel/mm/transparent_hugepage/enabled");
  std::string mode;
  return std::getline(enabled, mode) && mode.find("[never]") != std::string::npos;
}

// Small blocks taken once the heap was put on huge pages lie on huge pages
// from the first one on. The heap starts anywhere in a 2 MiB page (each process lays out its
// address space anew, so several are started): blocks on the small pages
// below the first huge one, or on a huge page's range that the heap's first
// step already touched, take a fault every 4 KiB. Exits 0, 1 when a block
// lies outside the advised range, 2 when the blocks took many faults.
[[noreturn]] void TakeSmallBlocksAfterChoosingHugePages() {
  UseHugePagesForHeap();
  std::vector<char*> taken;
  FaultsTakingSmallBlocks(64, RUSAGE_SELF, taken);  // as the job before it knows its document
  PutHeapOnHugePages();
  std::vector<char*> blocks;
  const long faults = FaultsTakingSmallBlocks(4096, RUSAGE_SELF, blocks);  // some 200 small pages' worth
  if (!AdvisedHuge(blocks[blocks.size() / 2])) std::exit(1);
  std::exit(faults < 32 ? 0 : 2);
}

TEST_F(HugePageHeapTest, SmallBlocksTakenNextLieOnHugePagesWhereverTheHeapStarts) {
  if (HugePagesTurnedOff()) GTEST_SKIP() << "huge pages are turned off on this machine";
  for (int process = 0; process < 6; ++process)
    EXPECT_EXIT(TakeSmallBlocksAfterChoosingHugePages(), ::testing::ExitedWithCode(0), "") << "process " << process;
}

// The converter's started interpreter fills its heap on small pages and
// gives back a large block, as it does between jobs; then forks a job's
// copy. Each small page the child writes of the parent's is a fault and a
// copy, as is each fresh one it grows its heap by. Exits 0 when 4,096 small
// blocks the child takes after choosing huge pages take few faults, 1 when
// they lie outside the advised range, 2 when they took many, 3 when the
// fork failed, 5 when a block past the parent's free top (the heap of an
// interpreter that grows in large steps hands its child one) lies outside.
[[noreturn]] void ForkAndTakeSmallBlocksInTheChild(bool largeSteps) {
  if (largeSteps) GrowHeapInLargeSteps();
  std::vector<char*> kept;
  FaultsTakingSmallBlocks(8192, RUSAGE_SELF, kept);
  auto given = std::make_unique<char[]>(3 << 20);
  std::fill_n(given.get(), 3 << 20, 'z');
  given.reset();
  const pid_t child = ::fork();
  if (child < 0) std::exit(3);
  if (child == 0) {
    UseHugePagesForHeap();
    PutHeapOnHugePages();
    std::vector<char*> blocks;
    const long faults = FaultsTakingSmallBlocks(4096, RUSAGE_SELF, blocks);
    if (!AdvisedHuge(blocks[blocks.size() / 2])) ::_exit(1);
    if (faults >= 32) ::_exit(2);
    // 24 MiB more of them, past any top the parent had free.
    FaultsTakingSmallBlocks(24 << 20 >> 8, RUSAGE_SELF, blocks);
    ::_exit(AdvisedHuge(blocks.back()) ? 0 : 5);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  std::exit(WIFEXITED(status) ? WEXITSTATUS(status) : 4);
}

TEST_F(HugePageHeapTest, AForkedChildsBlocksLieOnHugePagesOfItsOwn) {
  if (HugePagesTurnedOff()) GTEST_SKIP() << "huge pages are turned off on this machine";
  for (const bool largeSteps : {false, true})
    for (int process = 0; process < 3; ++process)
      EXPECT_EXIT(ForkAndTakeSmallBlocksInTheChild(largeSteps), ::testing::ExitedWithCode(0), "")
          << "process " << process << (largeSteps ? ", parent growing in large steps" : "");
}

// A thread whose heap was mapped ahead fills that much of it without a
// fault a page; unmapped, 240 KiB of small blocks take some 60.
TEST_F(HugePageHeapTest, AThreadsHeapMappedAheadFillsWithoutFaults) {
  EXPECT_EXIT(
      {
        UseHugePagesForHeap();
        long faults = -1;
        std::thread([&faults] {
          MapThreadHeapAhead(320 << 10);
          std::vector<char*> blocks;
          faults = FaultsTakingSmallBlocks(1200, RUSAGE_THREAD, blocks);
          for (char* b : blocks) std::free(b);
        }).join();
        std::exit(faults >= 0 && faults < 16 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// Two worker threads, one on the heap a thread that ended left behind (its
// blocks partly freed, partly kept), one on a fresh heap, each take 4,096
// small blocks (some 200 small pages' worth) after putting their heaps on
// huge pages. Exits 0 when both took few faults, 1 when a block lies outside
// the advised range, 2 when a thread took many faults.
[[noreturn]] void TakeSmallBlocksOnWorkerThreads() {
  UseHugePagesForHeap();
  std::vector<char*> left;
  std::thread([&left] {
    std::vector<char*> freed;
    FaultsTakingSmallBlocks(256, RUSAGE_THREAD, left);
    FaultsTakingSmallBlocks(256, RUSAGE_THREAD, freed);
    for (char* b : freed) std::free(b);
  }).join();
  std::atomic<int> result{0};
  // Both held to the end, so that the second cannot take the first's heap.
  std::latch ended(2);
  auto worker = [&] {
    PutThreadHeapOnHugePages();
    std::vector<char*> blocks;
    const long faults = FaultsTakingSmallBlocks(4096, RUSAGE_THREAD, blocks);
    if (!AdvisedHuge(blocks[blocks.size() / 2])) result = 1;
    else if (faults >= 32) result = 2;
    ended.arrive_and_wait();
  };
  std::thread first(worker), second(worker);
  first.join();
  second.join();
  std::exit(result);
}

TEST_F(HugePageHeapTest, WorkerThreadsBlocksLieOnHugePagesOnAFreshHeapAndOnOneLeftBehind) {
  if (HugePagesTurnedOff()) GTEST_SKIP() << "huge pages are turned off on this machine";
  for (int process = 0; process < 3; ++process)
    EXPECT_EXIT(TakeSmallBlocksOnWorkerThreads(), ::testing::ExitedWithCode(0), "") << "process " << process;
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
        constexpr std::size_t kLength = 8 << 20;
        void* const mapped = ::mmap(nullptr, kLength, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED) std::exit(4);
        ::madvise(mapped, kLength, MADV_HUGEPAGE);
        std::fill_n(static_cast<char*>(mapped), kLength, 'z');
        std::exit(AnonHugeKb() == 0 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// The kB of anonymous memory the process has touched and holds.
long RssAnonKb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    long kb = 0;
    if (std::sscanf(line.c_str(), "RssAnon: %ld kB", &kb) == 1) return kb;
  }
  return -1;
}

// Threads take 8 MiB each in small blocks and free all but every 16th, so
// that the freed ones lie between kept ones, as a long document's readers
// leave their heaps; then the freed pages are handed back. Exits 0 when most
// of them went and a block taken after lies outside huge pages.
[[noreturn]] void FreeAmongKeptBlocksThenGiveBack() {
  UseHugePagesForHeap();
  constexpr int kThreads = 4, kBlocks = 2048, kBlockSize = 4096;
  std::vector<std::vector<char*>> kept(kThreads + 1);
  const auto work = [&kept](int slot) {
    std::vector<char*> blocks;
    for (int i = 0; i < kBlocks; ++i) {
      blocks.push_back(static_cast<char*>(std::malloc(kBlockSize)));
      std::fill_n(blocks.back(), kBlockSize, 'z');
    }
    for (int i = 0; i < kBlocks; ++i) {
      if (i % 16 == 0) kept[slot].push_back(blocks[i]);
      else std::free(blocks[i]);
    }
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) threads.emplace_back(work, t);
  for (std::thread& t : threads) t.join();
  work(kThreads);  // the main heap too
  const long before = RssAnonKb();
  GiveBackFreedHeap();
  const long after = RssAnonKb();
  // Of the 5 x 7.5 MiB freed, most goes back.
  if (before - after < 20 * 1024) std::exit(1);
  auto block = std::make_unique<char[]>(8 << 20);
  if (AdvisedHuge(block.get() + (4 << 20))) std::exit(2);
  for (auto& slot : kept)
    for (char* p : slot) std::free(p);
  std::exit(0);
}

TEST_F(HugePageHeapTest, FreedBlocksOfEveryThreadGoBackAndTheHeapLeavesHugePages) {
  EXPECT_EXIT(FreeAmongKeptBlocksThenGiveBack(), ::testing::ExitedWithCode(0), "");
}

// The kB of huge pages a started program holds once it has taken a 32 MiB
// block from its heap (perl: any program on glibc's malloc); -1 when it
// could not tell.
long StartedProgramsHugeKb(const std::vector<std::string>& environment) {
  ProcessRequest perl;
  perl.Arguments = {"perl", "-e",
                    "my $s = 'z' x (32 << 20); open(my $f, '<', '/proc/self/smaps_rollup') or exit 3;"
                    " while (<$f>) { print $1 if /^AnonHugePages:\\s+(\\d+)/ }"};
  perl.Environment = environment;
  const ProcessResult r = RunProcess(perl);
  return r.ExitCode == 0 && !r.Output.empty() ? std::atol(r.Output.c_str()) : -1;
}

// The kB of heap a started program has mapped once it has taken 100 kB
// of it; -1 when it could not tell.
long StartedProgramsHeapKb(const std::vector<std::string>& environment) {
  ProcessRequest perl;
  perl.Arguments = {"perl", "-e",
                    R"(my $s = 'z' x 100000; open(my $f, '<', '/proc/self/maps') or exit 3;)"
                    R"( while (<$f>) { print((hex($2) - hex($1)) >> 10) if /^([0-9a-f]+)-([0-9a-f]+) .*\[heap\]/ })"};
  perl.Environment = environment;
  const ProcessResult r = RunProcess(perl);
  return r.ExitCode == 0 && !r.Output.empty() ? std::atol(r.Output.c_str()) : -1;
}

// Only where the kernel gives huge pages to those who ask does the entry
// make the difference.
bool HugePagesWhenAsked() {
  std::ifstream enabled("/sys/kernel/mm/transparent_hugepage/enabled");
  std::string mode;
  return std::getline(enabled, mode) && mode.find("[madvise]") != std::string::npos;
}

// A program started with the entry (a Ghostscript run) takes its heap on
// huge pages; tunables this program was given come after it and win.
TEST(HugePageHeapEntryTest, AStartedProgramsHeapLiesOnHugePagesUnlessTheGivenTunablesSayOtherwise) {
  if (!HugePagesWhenAsked()) GTEST_SKIP() << "this kernel does not give huge pages only when asked";
  if (!ProgramExists("perl")) GTEST_SKIP() << "perl is missing";
  const std::string entry = HugePageHeapEntry();
  ASSERT_EQ(entry.rfind("GLIBC_TUNABLES=", 0), 0u) << entry;
  EXPECT_EQ(StartedProgramsHugeKb({}), 0);
  EXPECT_GE(StartedProgramsHugeKb({entry}), 2048);

  const char* const had = std::getenv("GLIBC_TUNABLES");
  const std::string before = had ? had : "";
  ::setenv("GLIBC_TUNABLES", "glibc.malloc.hugetlb=0", 1);
  const std::string withGiven = HugePageHeapEntry();
  if (had) ::setenv("GLIBC_TUNABLES", before.c_str(), 1);
  else ::unsetenv("GLIBC_TUNABLES");
  EXPECT_EQ(StartedProgramsHugeKb({withGiven}), 0) << withGiven;
}

// The started program's heap grows 16 MiB past each need, not a page.
TEST(HugePageHeapEntryTest, AStartedProgramsHeapGrowsWellPastItsNeed) {
  if (!ProgramExists("perl")) GTEST_SKIP() << "perl is missing";
  const long plain = StartedProgramsHeapKb({});
  const long padded = StartedProgramsHeapKb({HugePageHeapEntry()});
  ASSERT_GT(plain, 0);
  EXPECT_LT(plain, 16 << 10);
  EXPECT_GE(padded, 16 << 10);
}

TEST(HugePageHeapEntryTest, TuningOffGivesNoEntry) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        ::setenv("ZORV_TUNING", "off", 1);
        std::exit(HugePageHeapEntry().empty() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace zorv
