// Restored files written on a thread of their own, in the order given,
// while the caller reads and decodes the archive: creating files and
// copying their bytes into the page cache costs about as much as the
// decoding, and the two now overlap.
#pragma once

#include <atomic>
#include <condition_variable>
#include <ctime>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "common/files/file_lock.h"

namespace zorv::backup {

class FileSink {
 public:
  FileSink();
  // Writes what is queued, then ends.
  ~FileSink();
  FileSink(const FileSink&) = delete;
  FileSink& operator=(const FileSink&) = delete;

  // A new file at `path`; a link planted at the name is replaced, not followed.
  void Create(std::string path);
  void Write(std::string bytes);
  // The file gets `modified` as its time and is closed.
  void Close(std::time_t modified);
  // Waits until everything queued is written. Each call raises
  // ArchiveFailure{CannotReadFile} once a file could not be made or written.
  void Flush();

 private:
  struct Item {
    enum Kind { kCreate, kWrite, kClose } What;
    std::string Text;  // the path, or the bytes
    std::time_t Time = 0;
  };
  void Push(Item item);
  void Apply(Item& item);  // on the writing thread (or the caller's without one)
  void Run();
  void ThrowIfFailed() const;

  std::mutex mutex_;
  std::condition_variable queued_, taken_;
  std::deque<Item> items_;
  std::size_t pendingBytes_ = 0;
  bool busy_ = false;  // the thread applies items
  bool idle_ = false;  // the thread waits for items
  bool done_ = false;
  std::atomic<bool> failed_{false};
  UniqueFd file_;      // the writing thread's
  std::jthread thread_;
};

}  // namespace zorv::backup
