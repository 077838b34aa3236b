#include "common/huge_page_heap.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#ifndef MADV_COLLAPSE
#define MADV_COLLAPSE 25  // Linux 6.1; older kernels refuse it, which costs nothing
#endif

namespace zorv {
namespace {

constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
constexpr int kHeapStep = 64 << 20;
constexpr int kLargestHeapBlock = 32 << 20;  // glibc's upper bound for blocks taken from the heap

// The sanitizers bring an allocator of their own, which is not glibc's.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kGlibcHeap = false;
#else
constexpr bool kGlibcHeap = true;
#endif

struct Mapping {
  std::uintptr_t start = 0, end = 0;
};

Mapping MappingOf(const void* address) {
  const auto at = reinterpret_cast<std::uintptr_t>(address);
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    unsigned long start = 0, end = 0;
    if (std::sscanf(line.c_str(), "%lx-%lx", &start, &end) == 2 && start <= at && at < end) return {start, end};
  }
  return {};
}

// Huge pages for the whole 2 MiB steps of `m`. The pages `touched` lies among
// were mapped small before the advice and would stay so: they are collapsed.
void AdviseHugePages(const Mapping& m, const void* touched) {
  const std::uintptr_t start = (m.start + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t end = m.end & ~(kHugePage - 1);
  if (end < start + kHugePage) return;
  if (::madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE) != 0) return;
  const std::uintptr_t around = reinterpret_cast<std::uintptr_t>(touched) & ~(kHugePage - 1);
  if (around >= start && around + kHugePage <= end) ::madvise(reinterpret_cast<void*>(around), kHugePage, MADV_COLLAPSE);
}

}  // namespace

void UseHugePagesForHeap() {
  if (!kGlibcHeap) return;
  ::mallopt(M_TOP_PAD, kHeapStep);
  ::mallopt(M_MMAP_THRESHOLD, kLargestHeapBlock);  // large blocks too come from the heap and are reused
  ::mallopt(M_TRIM_THRESHOLD, 2 * kHeapStep);
  // The heap takes its first step now, so that there is a mapping to advise.
  void* volatile grown = std::malloc(1 << 20);
  if (!grown) return;
  AdviseHugePages(MappingOf(grown), grown);
  std::free(grown);
}

void UseHugePagesForThreadHeap() {
  if (!kGlibcHeap) return;
  void* volatile block = std::malloc(64);
  if (!block) return;
  const Mapping m = MappingOf(block);
  // A thread on the main heap leaves it to UseHugePagesForHeap. A thread heap
  // of a process that did not choose huge pages is smaller than one.
  const auto brk = reinterpret_cast<std::uintptr_t>(::sbrk(0));
  if (brk < m.start || brk > m.end) AdviseHugePages(m, block);
  std::free(block);
}

}  // namespace zorv
