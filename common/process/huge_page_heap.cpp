#include "common/process/huge_page_heap.h"

#include <malloc.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "common/process/process_runner.h"
#include "common/process/tuning_switch.h"

#ifndef MADV_COLLAPSE
#define MADV_COLLAPSE 25  // Linux 6.1; older kernels refuse it, which costs nothing
#endif
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23  // Linux 5.14; likewise
#endif

namespace zorv {
namespace {

constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
constexpr int kHeapStep = 64 << 20;
constexpr int kLargestHeapBlock = 32 << 20;  // glibc's upper bound for blocks taken from the heap

// AddressSanitizer brings an allocator of its own, which is not glibc's.
bool GlibcHeap() { return !BuiltWithAddressSanitizer(); }

std::uintptr_t Address(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }
std::uintptr_t HugeUp(std::uintptr_t a) { return (a + kHugePage - 1) & ~(kHugePage - 1); }
std::uintptr_t HugeDown(std::uintptr_t a) { return a & ~(kHugePage - 1); }
void Advise(std::uintptr_t start, std::uintptr_t length, int advice) {
  ::madvise(reinterpret_cast<void*>(start), length, advice);
}

// The part of the heap UseHugePagesForHeap advised, for PrefaultHeap.
std::atomic<std::uintptr_t> heapStart{0}, heapEnd{0};

struct Mapping {
  std::uintptr_t start = 0, end = 0;
};

Mapping MappingOf(const void* address) {
  const std::uintptr_t at = Address(address);
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    unsigned long start = 0, end = 0;
    if (std::sscanf(line.c_str(), "%lx-%lx", &start, &end) == 2 && start <= at && at < end) return {start, end};
  }
  return {};
}

}  // namespace

void UseHugePagesForHeap() {
  if (!TuningOn()) {
    // Not even those a kernel set to "always" would give unasked; the
    // programs this one starts inherit it.
    ::prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0);
    return;
  }
  if (!GlibcHeap()) return;
  ::mallopt(M_TOP_PAD, kHeapStep);
  ::mallopt(M_MMAP_THRESHOLD, kLargestHeapBlock);  // large blocks too come from the heap and are reused
  ::mallopt(M_TRIM_THRESHOLD, 2 * kHeapStep);
  // The heap takes its first step now. From the block up to the new end
  // nothing has been touched yet, so every 2 MiB of it can be a huge page.
  void* volatile grown = std::malloc(1 << 20);
  if (!grown) return;
  const std::uintptr_t start = HugeUp(Address(grown)), end = HugeDown(Address(::sbrk(0)));
  if (end > start) {
    Advise(start, end - start, MADV_HUGEPAGE);
    heapEnd = end;
    heapStart = start;
  }
  std::free(grown);
}

void PrefaultHeap(std::size_t bytes) {
  const std::uintptr_t advised = heapStart;
  if (advised == 0) return;
  // From the heap's first page: the part below the huge pages holds free
  // blocks of its own, which the heap hands out first.
  const Mapping below = MappingOf(reinterpret_cast<const void*>(advised - 1));
  const std::uintptr_t start = below.end == advised ? below.start : advised;
  const std::uintptr_t end = std::min<std::uintptr_t>(heapEnd, advised + HugeUp(bytes));
  if (end > start) Advise(start, end - start, MADV_POPULATE_WRITE);
}

void UseHugePagesForThreadHeap() {
  if (!GlibcHeap() || !TuningOn()) return;
  void* volatile block = std::malloc(64);
  if (!block) return;
  const Mapping m = MappingOf(block);
  const std::uintptr_t brk = Address(::sbrk(0));
  const std::uintptr_t start = HugeUp(m.start), end = HugeDown(m.end);
  // A thread on the main heap leaves it to UseHugePagesForHeap.
  if ((brk < m.start || brk > m.end) && end >= start + kHugePage) {
    Advise(start, end - start, MADV_HUGEPAGE);
    // glibc touched the heap's first pages as it made it: they stay small
    // unless collapsed into a huge page now.
    const std::uintptr_t around = HugeDown(Address(block));
    if (around >= start && around + kHugePage <= end) Advise(around, kHugePage, MADV_COLLAPSE);
  }
  std::free(block);
}

}  // namespace zorv
