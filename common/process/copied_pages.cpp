#include "common/process/copied_pages.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <new>
#include <string>
#include <string_view>

#include "common/files/file_lock.h"
#include "common/process/proc_files.h"

namespace zorv {
namespace {

// Larger mappings are reservations mostly never touched (a sanitizer's
// shadow runs to terabytes); their entries alone would take longer to read
// than the copying saves.
constexpr std::uintptr_t kLargestMapping = std::uintptr_t{256} << 20;
constexpr std::uint64_t kPresent = std::uint64_t{1} << 63;
constexpr std::uint64_t kMappedHereOnly = std::uint64_t{1} << 56;

const std::uintptr_t kPage = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));

struct Range {
  std::uintptr_t start = 0, end = 0;
};

// This process's private writable memory of its own (heap, stacks and
// other anonymous mappings, not a file's) of a size worth reading: what a
// job writes of its parent's is there, and a library's data it hardly ever
// writes only made the reading longer.
std::vector<Range> PrivateWritableRanges() {
  std::vector<Range> ranges;
  const std::string maps = ReadProcFile("/proc/self/maps");
  std::string_view rest(maps);
  while (!rest.empty()) {
    const std::size_t eol = rest.find('\n');
    const std::string_view line = rest.substr(0, eol);
    rest = eol == std::string_view::npos ? std::string_view() : rest.substr(eol + 1);
    // "start-end perms offset dev inode path"
    const std::size_t dash = line.find('-'), space = line.find(' ');
    if (dash == std::string_view::npos || space == std::string_view::npos || dash > space) continue;
    const std::string_view perms = line.substr(space + 1, 4);
    if (perms.size() != 4 || perms[0] != 'r' || perms[1] != 'w' || perms[3] != 'p') continue;
    // "[heap]", "[stack]" or no name at all; a file's name starts with "/".
    const std::size_t name = line.find_first_of("/[", space);
    if (name != std::string_view::npos && line[name] == '/') continue;
    const Range r{HexNumber(line.substr(0, dash)), HexNumber(line.substr(dash + 1, space - dash - 1))};
    if (r.end > r.start && r.end - r.start <= kLargestMapping) ranges.push_back(r);
  }
  return ranges;
}

// Calls take(page, entry) for each page of `r` with its pagemap entry.
template <typename Take>
void ForEachPageEntry(int pagemap, const Range& r, Take take) {
  std::uint64_t entries[512];
  for (std::uintptr_t at = r.start; at < r.end;) {
    const std::size_t want = std::min<std::uintptr_t>((r.end - at) / kPage, std::size(entries));
    const ssize_t got = ::pread(pagemap, entries, want * sizeof entries[0], static_cast<off_t>(at / kPage * 8));
    if (got <= 0) return;
    const std::size_t n = static_cast<std::size_t>(got) / sizeof entries[0];
    for (std::size_t i = 0; i < n; ++i) take(at + i * kPage, entries[i]);
    at += n * kPage;
  }
}

// Calls run(i, j) for each run [i, j) of neighbouring pages of `sorted`.
template <typename Run>
void ForEachRun(const std::vector<std::uintptr_t>& sorted, Run run) {
  for (std::size_t i = 0; i < sorted.size();) {
    std::size_t j = i + 1;
    while (j < sorted.size() && sorted[j] == sorted[j - 1] + kPage && j - i < 512) ++j;
    run(i, j);
    i = j;
  }
}

// Those of `sorted` (ascending, each once) whose pagemap entry passes `keep`.
template <typename Keep>
std::vector<std::uintptr_t> PagesWhere(const std::vector<std::uintptr_t>& sorted, Keep keep) {
  std::vector<std::uintptr_t> kept;
  UniqueFd pagemap(::open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC));
  if (!pagemap.valid()) return kept;
  ForEachRun(sorted, [&](std::size_t i, std::size_t j) {
    ForEachPageEntry(pagemap.get(), Range{sorted[i], sorted[j - 1] + kPage},
                     [&](std::uintptr_t page, std::uint64_t entry) {
                       if (keep(entry)) kept.push_back(page);
                     });
  });
  return kept;
}

}  // namespace

std::vector<std::uintptr_t> PagesSharedWithParent() {
  std::vector<std::uintptr_t> shared;
  UniqueFd pagemap(::open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC));
  if (!pagemap.valid()) return shared;
  for (const Range& r : PrivateWritableRanges())
    ForEachPageEntry(pagemap.get(), r, [&](std::uintptr_t page, std::uint64_t entry) {
      if ((entry & kPresent) && !(entry & kMappedHereOnly)) shared.push_back(page);
    });
  return shared;
}

std::vector<std::uintptr_t> PagesCopiedSince(const std::vector<std::uintptr_t>& shared) {
  return PagesWhere(shared, [](std::uint64_t entry) { return (entry & kPresent) && (entry & kMappedHereOnly); });
}

void CopyPagesAhead(const std::vector<std::uintptr_t>& pages) {
  std::vector<std::uintptr_t> sorted = pages;
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  // Only pages still shared with the parent: a page the list names that
  // this process has no copy of yet would be taken afresh.
  sorted = PagesWhere(sorted, [](std::uint64_t entry) { return (entry & kPresent) && !(entry & kMappedHereOnly); });
  const auto copy = [](std::uintptr_t from, std::uintptr_t to) {
    return ::madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE) == 0;
  };
  // The kernel copies as for a write, without writing, a run of neighbours
  // at a time. A page of a read-only mapping fails the call and nothing
  // else happens; the pages of its run are then taken one by one.
  ForEachRun(sorted, [&](std::size_t i, std::size_t j) {
    if (!copy(sorted[i], sorted[j - 1] + kPage))
      for (std::size_t k = i; k < j; ++k) copy(sorted[k], sorted[k] + kPage);
  });
}

static_assert(std::atomic<std::uint32_t>::is_always_lock_free, "the list's lock works across processes");

CopiedPagesList::CopiedPagesList(std::size_t capacity) {
  const std::size_t bytes = sizeof(Header) + capacity * sizeof(std::uintptr_t);
  void* memory = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) return;
  header_ = new (memory) Header{};
  capacity_ = capacity;
  bytes_ = bytes;
}

CopiedPagesList::~CopiedPagesList() {
  if (header_) ::munmap(header_, bytes_);
}

// Processes, not threads, share the list: a lock in its own memory, held
// for a copy of a few KiB. One that is not had soon was left by a process
// that ended holding it: the list is then passed over, never waited for.
bool CopiedPagesList::Lock() const {
  for (int attempt = 0; attempt < 1000; ++attempt) {
    if (header_->busy.exchange(1, std::memory_order_acquire) == 0) return true;
    ::sched_yield();
  }
  return false;
}

// Every process forked from the maker may write the list: its count is
// never taken beyond the memory.
std::size_t CopiedPagesList::Count() const { return std::min<std::size_t>(header_->count, capacity_); }

void CopiedPagesList::Unlock() const { header_->busy.store(0, std::memory_order_release); }

std::vector<std::uintptr_t> CopiedPagesList::Read() const {
  if (!header_ || !Lock()) return {};
  std::vector<std::uintptr_t> pages(Pages(), Pages() + Count());
  Unlock();
  return pages;
}

void CopiedPagesList::Add(const std::vector<std::uintptr_t>& copied) {
  if (!header_ || copied.empty()) return;
  std::vector<std::uintptr_t> merged(copied.begin(), copied.begin() + std::min(copied.size(), capacity_));
  std::vector<std::uintptr_t> known = merged;
  std::sort(known.begin(), known.end());
  if (!Lock()) return;
  for (std::size_t i = 0; i < Count() && merged.size() < capacity_; ++i)
    if (!std::binary_search(known.begin(), known.end(), Pages()[i])) merged.push_back(Pages()[i]);
  std::copy(merged.begin(), merged.end(), Pages());
  header_->count = static_cast<std::uint32_t>(merged.size());
  Unlock();
}

}  // namespace zorv
