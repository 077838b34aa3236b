/*
 * Queues create, write and close steps under a mutex and has one thread carry them out in order,
 * or the caller itself when no thread could be started. The first failure sets failed_; later
 * steps are then skipped, and the caller learns of it by an exception from its next push or flush.
 * A caller needs Create before Write, and Flush before it relies on what is on disk.
 */
#include "console/backup/file_sink.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "console/backup/archive_format.h"
#include "console/backup/backup_file.h"

namespace zorv::backup {
namespace {

// Bytes decoded ahead of the writing thread at most.
constexpr std::size_t kPendingBytes = 8u << 20;

}  // namespace

FileSink::FileSink() {
  try {
    thread_ = std::jthread([this] { Run(); });
  } catch (const std::system_error&) {
    // Without a thread the caller writes each file itself.
  }
}

FileSink::~FileSink() {
  {
    const std::lock_guard lock(mutex_);
    done_ = true;
  }
  queued_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void FileSink::Apply(Item& item) {
  if (failed_) return;
  switch (item.What) {
    case Item::kCreate: {
      // O_EXCL refuses a name that exists, even as a link, so the old entry is unlinked and the
      // open tried once more.
      constexpr int kCreate = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
      file_ = UniqueFd(::open(item.Text.c_str(), kCreate, 0600));
      if (!file_.valid() && errno == EEXIST && ::unlink(item.Text.c_str()) == 0)
        file_ = UniqueFd(::open(item.Text.c_str(), kCreate, 0600));
      if (!file_.valid()) failed_ = true;
      break;
    }
    case Item::kWrite:
      if (!file_.valid() || !WriteAll(file_.get(), item.Text)) failed_ = true;
      break;
    case Item::kClose: {
      // Set after the last write, which would otherwise move the modification time to now.
      const timespec times[2] = {{item.Time, 0}, {item.Time, 0}};
      if (file_.valid()) ::futimens(file_.get(), times);
      file_ = UniqueFd();
      break;
    }
  }
}

void FileSink::Run() {
  std::unique_lock lock(mutex_);
  std::deque<Item> taken;
  while (true) {
    idle_ = true;
    queued_.wait(lock, [&] { return done_ || !items_.empty(); });
    idle_ = false;
    if (items_.empty()) return;  // done, and all written
    // Everything queued at once: the threads meet once per batch, not per item.
    taken.swap(items_);
    busy_ = true;
    lock.unlock();
    std::size_t bytes = 0;
    for (Item& item : taken) {
      Apply(item);
      bytes += item.What == Item::kWrite ? item.Text.size() : 0;
    }
    taken.clear();
    lock.lock();
    busy_ = false;
    // Subtracted only after the batch is applied, so bytes still being written count towards the
    // limit.
    pendingBytes_ -= bytes;
    taken_.notify_all();
  }
}

void FileSink::ThrowIfFailed() const {
  if (failed_) throw ArchiveFailure{CannotReadFile};
}

void FileSink::Push(Item item) {
  ThrowIfFailed();
  if (!thread_.joinable()) {
    Apply(item);
    ThrowIfFailed();
    return;
  }
  const std::size_t bytes = item.What == Item::kWrite ? item.Text.size() : 0;
  {
    std::unique_lock lock(mutex_);
    // The limit is tested before the item is added, so one item may pass it, and even a very large
    // one never waits forever.
    taken_.wait(lock, [&] { return failed_ || pendingBytes_ < kPendingBytes; });
    items_.push_back(std::move(item));
    pendingBytes_ += bytes;
    // A thread that is not idle looks at items_ again before it sleeps, so it needs no wake-up.
    if (!idle_) return;
  }
  queued_.notify_one();
}

void FileSink::Create(std::string path) { Push(Item{Item::kCreate, std::move(path)}); }
void FileSink::Write(std::string bytes) { Push(Item{Item::kWrite, std::move(bytes)}); }
void FileSink::Close(std::time_t modified) { Push(Item{Item::kClose, {}, modified}); }

void FileSink::Flush() {
  {
    std::unique_lock lock(mutex_);
    // An empty queue is not enough: Run swaps the items out before it applies them, and busy_
    // covers that time.
    taken_.wait(lock, [&] { return items_.empty() && !busy_; });
  }
  ThrowIfFailed();
}

}  // namespace zorv::backup
