#include "common/process/copied_pages.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <numeric>
#include <thread>
#include <vector>

namespace zorv {
namespace {

const std::uintptr_t kPage = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));

// Runs `check` in a forked copy of this process; its exit status (0 when all held).
int InForkedCopy(const std::function<int()>& check) {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(check());
  int status = -1;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

// Sixteen pages of this process's own memory, each filled with its number,
// and a seventeenth never touched.
struct Pages {
  static constexpr int kCount = 16;
  Pages() {
    memory = static_cast<unsigned char*>(
        ::mmap(nullptr, (kCount + 1) * kPage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    // Small pages: a huge one is copied whole on its first write.
    ::madvise(memory, (kCount + 1) * kPage, MADV_NOHUGEPAGE);
    for (int i = 0; i < kCount; ++i) std::fill_n(memory + i * kPage, kPage, static_cast<unsigned char>(i));
  }
  ~Pages() { ::munmap(memory, (kCount + 1) * kPage); }
  std::uintptr_t Address(int i) const { return reinterpret_cast<std::uintptr_t>(memory) + i * kPage; }
  // The numbers of the pages among `pages` that are these.
  std::vector<int> Among(const std::vector<std::uintptr_t>& pages) const {
    std::vector<int> found;
    for (int i = 0; i < kCount; ++i)
      if (std::find(pages.begin(), pages.end(), Address(i)) != pages.end()) found.push_back(i);
    return found;
  }
  bool Unchanged(int i) const {
    return std::all_of(memory + i * kPage, memory + (i + 1) * kPage, [i](unsigned char b) { return b == i; });
  }
  unsigned char* memory = nullptr;
};

TEST(CopiedPages, AForkedCopyTellsTheParentsPagesItWroteAndCopiesOthersAheadUnchanged) {
  Pages pages;
  const int status = InForkedCopy([&] {
    const std::vector<std::uintptr_t> shared = PagesSharedWithParent();
    if (pages.Among(shared).size() != Pages::kCount) return 1;
    for (const int i : {3, 7, 11}) pages.memory[i * kPage + 5] = 0xEE;
    if (pages.Among(PagesCopiedSince(shared)) != std::vector<int>{3, 7, 11}) return 2;
    // Copied ahead: mapped by the copy alone, the bytes the parent's. A page
    // no longer mapped or read-only is passed over, untouched, and one never
    // touched is not taken.
    ::mprotect(pages.memory + 12 * kPage, kPage, PROT_READ);
    ::munmap(pages.memory + 15 * kPage, kPage);
    const std::uintptr_t untouched = pages.Address(Pages::kCount);
    CopyPagesAhead({pages.Address(15), untouched, pages.Address(13), pages.Address(12), pages.Address(14)});
    if (pages.Among(PagesCopiedSince(shared)) != std::vector<int>{3, 7, 11, 13, 14}) return 3;
    if (!pages.Unchanged(12) || !pages.Unchanged(13) || !pages.Unchanged(14)) return 4;
    if (!PagesCopiedSince({untouched}).empty()) return 5;
    return 0;
  });
  EXPECT_EQ(status, 0);
  // The copy's writes were its own.
  for (int i = 0; i < Pages::kCount; ++i) EXPECT_TRUE(pages.Unchanged(i)) << i;
}

TEST(CopiedPages, TheListKeepsTheNewestFirstUpToItsCapacityForTheCopiesForkedAfter) {
  CopiedPagesList list(4);
  const struct {
    std::vector<std::uintptr_t> added, listed;
  } steps[] = {
      {{0x1000, 0x2000}, {0x1000, 0x2000}},
      {{}, {0x1000, 0x2000}},
      {{0x3000}, {0x3000, 0x1000, 0x2000}},
      {{0x2000, 0x4000, 0x5000}, {0x2000, 0x4000, 0x5000, 0x3000}},
      {{0x6000, 0x7000, 0x8000, 0x9000, 0xA000}, {0x6000, 0x7000, 0x8000, 0x9000}},
  };
  for (const auto& step : steps) {
    list.Add(step.added);
    EXPECT_EQ(list.Read(), step.listed);
  }
  // A copy forked afterwards adds to the same list.
  EXPECT_EQ(InForkedCopy([&] {
              list.Add({0xB000});
              return 0;
            }),
            0);
  EXPECT_EQ(list.Read(), (std::vector<std::uintptr_t>{0xB000, 0x6000, 0x7000, 0x8000}));
}

// A copy killed while it reads the list leaves it held: every later copy
// must pass it over, never wait for it, or it would never take its job.
TEST(CopiedPages, AListLeftHeldByACopyKilledWhileReadingItIsPassedOverNotWaitedFor) {
  // Large enough that a copy reading it over and over holds it most of the time.
  constexpr std::size_t kCapacity = std::size_t{1} << 20;
  CopiedPagesList list(kCapacity);
  std::vector<std::uintptr_t> pages(kCapacity);
  std::iota(pages.begin(), pages.end(), std::uintptr_t{1});
  list.Add(pages);
  ASSERT_EQ(list.Read().size(), kCapacity);
  bool leftHeld = false;
  for (int attempt = 0; attempt < 50 && !leftHeld; ++attempt) {
    const pid_t reader = ::fork();
    // Without a reader there is nothing to kill: kill(-1) would reach every process.
    ASSERT_GE(reader, 0) << "cannot fork a reader";
    if (reader == 0)
      for (;;) list.Read();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ::kill(reader, SIGKILL);
    ::waitpid(reader, nullptr, 0);
    leftHeld = list.Read().empty();
  }
  ASSERT_TRUE(leftHeld) << "no reader was killed while it held the list";
  list.Add({0x1000});
  EXPECT_TRUE(list.Read().empty());
}

}  // namespace
}  // namespace zorv
