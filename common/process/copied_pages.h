// A forked copy of a process shares its parent's pages until it writes one:
// then the page is copied, a fault each, some 10 microseconds apiece on a
// virtual machine. Copies forked from one unchanging parent for like work
// copy the same pages each time. A copy that learns which of its parent's
// pages its work copied can leave the list for the next copy, which copies
// them ahead while it waits for its work.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zorv {

// The pages (their addresses, ascending) of this process's own private
// writable memory (heap, stacks, anonymous mappings; not a file's) that it
// still shares with the process it was forked from. Huge reservations (an
// address sanitizer's shadow) are left out.
std::vector<std::uintptr_t> PagesSharedWithParent();

// Those of `shared` (PagesSharedWithParent, taken earlier) this process has
// copied since: mapped by it alone now.
std::vector<std::uintptr_t> PagesCopiedSince(const std::vector<std::uintptr_t>& shared);

// Copies those of these pages that this process still shares with its
// parent now, as a write would, their bytes unchanged. Any other page (one
// it has no copy of, nor its parent, one no longer mapped or not writable)
// is passed over: nothing is taken afresh.
void CopyPagesAhead(const std::vector<std::uintptr_t>& pages);

// A list of pages in memory shared by the process that makes it and every
// copy it forks afterwards: what the last copies' work copied, the newest
// first, up to its capacity.
class CopiedPagesList {
 public:
  // An empty list; none (every call does nothing) when the memory cannot be had.
  explicit CopiedPagesList(std::size_t capacity);
  CopiedPagesList(const CopiedPagesList&) = delete;
  CopiedPagesList& operator=(const CopiedPagesList&) = delete;
  ~CopiedPagesList();

  // Read and Add pass the list over (nothing read, nothing added) when a
  // process ended while it held the list.
  std::vector<std::uintptr_t> Read() const;
  // `copied` go first; the pages listed before follow, those among `copied`
  // not twice, until the list is full.
  void Add(const std::vector<std::uintptr_t>& copied);

 private:
  // At the start of the shared memory; the pages follow it.
  struct Header {
    std::atomic<std::uint32_t> busy;
    std::uint32_t count;
  };
  std::uintptr_t* Pages() const { return reinterpret_cast<std::uintptr_t*>(header_ + 1); }
  std::size_t Count() const;
  bool Lock() const;
  void Unlock() const;

  Header* header_ = nullptr;
  std::size_t capacity_ = 0;
  std::size_t bytes_ = 0;
};

}  // namespace zorv
