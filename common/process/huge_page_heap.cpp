#include "common/process/huge_page_heap.h"

#include <malloc.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "common/process/process_runner.h"
#include "common/process/tuning_switch.h"

namespace zorv {
namespace {

constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
constexpr int kHeapStep = 64 << 20;
constexpr int kLargestHeapBlock = 32 << 20;  // glibc's upper bound for blocks taken from the heap
constexpr std::uintptr_t kFirstStep = std::uintptr_t{1} << 20;
constexpr std::uintptr_t kBlockHeader = 16;  // before a block's bytes: its size and the one before
// How far past each need an interpreter's heap grows (a Ghostscript run, a
// converter's interpreter starting): grown to the need, Ghostscript grew and
// trimmed it some 400 times a run (350 of them starting), each a call to the
// kernel and pages taken again, and a run of 1 to 100 pages took 6 to 10 ms
// longer. What it touches is the same.
constexpr int kInterpreterHeapPad = 16 << 20;
constexpr int kGlibcTopPad = 128 << 10;  // glibc's own
constexpr std::uintptr_t kThreadHeap = std::uintptr_t{64} << 20;  // a thread's heap: this large, this aligned
constexpr std::size_t kOtherThreadsHeap = 4;  // in a block's size word: the block lies in a thread's heap

// AddressSanitizer brings an allocator of its own, which is not glibc's.
bool GlibcHeap() { return !BuiltWithAddressSanitizer(); }

std::uintptr_t Address(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }
std::uintptr_t HugeUp(std::uintptr_t a) { return (a + kHugePage - 1) & ~(kHugePage - 1); }
std::uintptr_t HugeDown(std::uintptr_t a) { return a & ~(kHugePage - 1); }
void Advise(std::uintptr_t start, std::uintptr_t length, int advice) {
  ::madvise(reinterpret_cast<void*>(start), length, advice);
}

// The part of the heap given huge pages.
struct HugeRange {
  std::uintptr_t start = 0, end = 0;
};
HugeRange& Advised() {
  static HugeRange range;
  return range;
}

// The first huge page of the heap's first step no block has touched; 0
// without one.
std::uintptr_t& FirstCleanHugePage() {
  static std::uintptr_t clean = 0;
  return clean;
}

// The block kept below the huge pages. Volatile: a block nobody reads
// would be dropped by the compiler, malloc and all.
void* volatile& BelowHugePages() {
  static void* volatile block = nullptr;
  return block;
}

// What to ask for a block whose header lies at `top` and whose end is where
// the next block's header goes, just below `clean`: the next block's bytes
// start there.
std::size_t BytesUpTo(std::uintptr_t top, std::uintptr_t clean) {
  return clean - top - kBlockHeader - kBlockHeader / 2;
}

// The size word glibc keeps just below a block's bytes.
std::size_t SizeWord(const void* block) {
  return *reinterpret_cast<const std::size_t*>(Address(block) - sizeof(std::size_t));
}

// A worker thread's block kept below its heap's first huge page.
void* volatile& ThreadBelowHugePages() {
  thread_local void* volatile block = nullptr;
  return block;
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
  // The heap takes its first step now. Beyond the block only the step's end
  // mark has been written: every 2 MiB of it but the one holding the mark
  // can be a huge page. The block takes the free top the heap may have been
  // handed too (an interpreter's grows in large steps), so that the step is
  // always taken from the kernel, and advised whole.
  const std::size_t first = kFirstStep + ::mallinfo2().keepcost;
  // Below the heap's end as handed over, the process it was forked from
  // may have written: those pages are shared, a fault each at the first write.
  const std::uintptr_t handed = Address(::sbrk(0));
  void* volatile grown = std::malloc(first);
  if (!grown) return;
  const std::uintptr_t start = HugeUp(Address(grown)), end = HugeDown(Address(::sbrk(0)));
  if (end > start) {
    Advise(start, end - start, MADV_HUGEPAGE);
    Advised() = {start, end};
  }
  std::free(grown);
  // The huge page's range that holds the step's end mark already holds a
  // small page and takes no huge one; the first clean one lies past it.
  const std::uintptr_t clean =
      std::max({start, HugeUp(Address(grown) + first + kBlockHeader), HugeUp(handed)});
  if (end > clean) FirstCleanHugePage() = clean;
}

void PutHeapOnHugePages() {
  const std::uintptr_t clean = FirstCleanHugePage();
  if (!clean || !GlibcHeap() || BelowHugePages()) return;
  // Where the next block from the heap's top starts: the top runs on to
  // the program break.
  const std::uintptr_t top = Address(::sbrk(0)) - ::mallinfo2().keepcost;
  if (top + 2 * kBlockHeader >= clean) return;
  // A block from there up to the huge pages, kept and never touched: its
  // header at the top, its end where the next block's header goes, below
  // the first huge page, whose first bytes are that block's.
  BelowHugePages() = std::malloc(BytesUpTo(top, clean));
}

void PutThreadHeapOnHugePages() {
  if (!GlibcHeap() || Advised().end == 0) return;
  void* const probe = std::malloc(kBlockHeader);
  if (!probe) return;
  const std::uintptr_t heap = Address(probe) & ~(kThreadHeap - 1);
  const std::uintptr_t clean = heap + kHugePage;
  // A thread on the main heap, or on a thread heap past its first 2 MiB.
  if (!(SizeWord(probe) & kOtherThreadsHeap) || Address(probe) >= clean) {
    std::free(probe);
    return;
  }
  Advise(clean, heap + kThreadHeap - clean, MADV_HUGEPAGE);
  // The heap may have been another thread's, its freed blocks anywhere
  // below its top: a block of 2 MiB can only come from the top, and given
  // back it joins the top again. (Its end mark falls on the first huge
  // page, which the thread's blocks fill next anyway.)
  void* const step = std::malloc(kHugePage);
  const std::uintptr_t top = Address(step) - kBlockHeader;
  std::free(step);
  if (step && top + 2 * kBlockHeader < clean) {
    // As on the main heap: a block up to the first huge page, never touched.
    void* const below = std::malloc(BytesUpTo(top, clean));
    if (Address(below) == top + kBlockHeader)
      ThreadBelowHugePages() = below;
    else
      std::free(below);  // a freed block took it: the heap was not as thought
  }
  std::free(probe);
}

void MapThreadHeapAhead(std::size_t bytes) {
  if (!TuningOn() || !GlibcHeap()) return;
  // Taken and freed at once: the block lies at the top of the thread's
  // fresh heap, where the blocks it takes next will lie.
  void* const block = std::malloc(bytes);
  if (!block) return;
  const std::uintptr_t page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const std::uintptr_t from = (Address(block) + page - 1) & ~(page - 1);
  const std::uintptr_t to = (Address(block) + bytes) & ~(page - 1);
  if (to > from) Advise(from, to - from, MADV_POPULATE_WRITE);
  std::free(block);
}

void GiveBackFreedHeap() {
  if (!GlibcHeap()) return;
  // From here the heap takes small pages: what is handed back below goes
  // page by page, and a block taken later touches only the pages it needs,
  // not 2 MiB at a time.
  if (const HugeRange range = std::exchange(Advised(), HugeRange{}); range.end > range.start)
    Advise(range.start, range.end - range.start, MADV_NOHUGEPAGE);
  // The main heap keeps its step at its top; below it, and in every worker
  // thread's heap, the freed blocks' whole pages go back.
  ::malloc_trim(TuningOn() ? kHeapStep : 0);
}

void GrowHeapInLargeSteps() {
  if (TuningOn() && GlibcHeap()) ::mallopt(M_TOP_PAD, kInterpreterHeapPad);
}

void EndLargeHeapSteps() {
  if (!TuningOn() || !GlibcHeap()) return;
  ::mallopt(M_TOP_PAD, kGlibcTopPad);
  ::malloc_trim(0);
}

std::string HugePageHeapEntry() {
  if (!TuningOn()) return {};
  std::string entry =
      "GLIBC_TUNABLES=glibc.malloc.hugetlb=1:glibc.malloc.top_pad=" + std::to_string(kInterpreterHeapPad);
  if (const char* given = std::getenv("GLIBC_TUNABLES"); given && *given) entry.append(":").append(given);
  return entry;
}

}  // namespace zorv
