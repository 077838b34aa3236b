// The backup's entries read and compressed ahead of the writer, several
// files at once on worker threads: every block is a zlib stream of its
// own, so the archive comes out as one thread would write it, only sooner.
// The writer takes entries and blocks in archive order on its own thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/files/file_lock.h"

namespace zorv::backup {

// One entry to archive: a file by its path, or text held by the caller.
struct EntrySource {
  std::string Path;
  const std::string* Text = nullptr;  // when set, the entry's bytes
  std::uint32_t TextTime = 0;         // and its DOS date-time
};

struct EncodedBlock {
  std::int32_t Length = 0;  // as stored: > 0 zlib stream, < 0 raw
  std::string Stored;
  std::size_t Content = 0;  // the file bytes it holds
};

class BlockReadAhead {
 public:
  BlockReadAhead(const std::vector<EntrySource>& sources, int zlibLevel);
  ~BlockReadAhead();
  BlockReadAhead(const BlockReadAhead&) = delete;
  BlockReadAhead& operator=(const BlockReadAhead&) = delete;

  struct Entry {
    std::size_t Index;      // into the sources
    std::uint32_t DosTime;  // the file's modification time
  };
  // The next entry that is there (vanished files are passed over); nullopt
  // after the last. Call once the previous entry's blocks are all taken.
  // Raises ArchiveFailure{CannotReadFile} for a file that cannot be opened.
  std::optional<Entry> NextEntry();
  // The current entry's next block; nullptr after its last. Raises
  // ArchiveFailure when the file cannot be read or a block compressed.
  const EncodedBlock* NextBlock();

 private:
  struct Item {
    enum Kind { kEntry, kBlock, kEnd, kFailure } What = kEnd;
    Entry Opened{0, 0};
    int Failure = 0;
    EncodedBlock Block;
  };
  // One file being read: its next item at each step.
  struct Reading {
    std::size_t Index = 0;
    UniqueFd File;
    std::size_t TextAt = 0;
    bool Opened = false;
  };
  struct Slot {
    std::deque<Item> Items;
    bool Complete = false;  // its last item is in
  };
  // The file's next item; nullopt when it vanished. Runs without the lock.
  std::optional<Item> Step(Reading& reading) const;
  void Work();
  Item Take();

  const std::vector<EntrySource>& sources_;
  const int level_;
  std::mutex mutex_;
  std::condition_variable produced_, consumed_;
  std::vector<Slot> slots_;
  std::size_t claimed_ = 0;  // files handed to a worker
  std::size_t current_ = 0;  // the file the writer takes
  bool stop_ = false;
  bool writerWaiting_ = false;
  int idle_ = 0;              // workers waiting for room
  std::size_t waitingBytes_ = 0;  // compressed, not yet taken
  std::deque<Item> ready_;    // taken over from the current file's slot
  std::vector<std::jthread> workers_;
  Reading inline_;           // without workers, the writer reads itself
  Item taken_;
};

}  // namespace zorv::backup
