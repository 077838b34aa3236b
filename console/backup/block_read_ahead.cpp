#include "console/backup/block_read_ahead.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "console/backup/archive_format.h"
#include "console/backup/backup_file.h"

namespace zorv::backup {
namespace {

// Threads reading and compressing at once: a backup should not take a
// whole machine that also runs print jobs.
constexpr unsigned kMaxWorkers = 4;
// How far the workers may run ahead of the writer: files begun while less
// than a few MB wait, and at most so many blocks waiting per file, so
// memory stays small however large the files. Small files need a long
// look ahead to keep every worker busy.
constexpr std::size_t kFilesAhead = 1024;
constexpr std::size_t kBytesAhead = 4u << 20;
constexpr std::size_t kBlocksWaiting = 16;

}  // namespace

BlockReadAhead::BlockReadAhead(const std::vector<EntrySource>& sources, int zlibLevel)
    : sources_(sources), level_(zlibLevel), slots_(sources.size()) {
  inline_.Index = sources.size();
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const std::size_t wanted = std::min<std::size_t>(std::min(cores, kMaxWorkers), sources.size());
  try {
    for (std::size_t t = 0; t < wanted; ++t) workers_.emplace_back([this] { Work(); });
  } catch (const std::system_error&) {
    // Fewer workers; with none, the writer reads each file itself.
  }
}

BlockReadAhead::~BlockReadAhead() {
  {
    const std::lock_guard lock(mutex_);
    stop_ = true;
  }
  consumed_.notify_all();
  workers_.clear();  // joins
}

std::optional<BlockReadAhead::Item> BlockReadAhead::Step(Reading& reading) const {
  const EntrySource& source = sources_[reading.Index];
  Item item;
  if (!reading.Opened) {
    reading.Opened = true;
    item.What = Item::kEntry;
    item.Opened = {reading.Index, source.TextTime};
    if (source.Text) return item;
    reading.File = UniqueFd(::open(source.Path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st{};
    if (!reading.File.valid() || ::fstat(reading.File.get(), &st) != 0) {
      if (errno == ENOENT) return std::nullopt;  // vanished since it was counted
      return Item{Item::kFailure, {0, 0}, CannotReadFile, {}};
    }
    item.Opened.DosTime = DosDateTime(st.st_mtime);
    return item;
  }
  // Read into one buffer per thread: only the compressed block is kept.
  thread_local std::string buffer(kBlockSize, '\0');
  std::string_view content;
  if (source.Text) {
    content = std::string_view(*source.Text).substr(std::min(reading.TextAt, source.Text->size()), kBlockSize);
    reading.TextAt += content.size();
  } else {
    ssize_t n;
    do n = ::read(reading.File.get(), buffer.data(), buffer.size());
    while (n < 0 && errno == EINTR);
    if (n < 0) return Item{Item::kFailure, {0, 0}, CannotReadFile, {}};
    content = std::string_view(buffer.data(), static_cast<std::size_t>(n));
  }
  if (content.empty()) {
    reading.File = UniqueFd();
    item.What = Item::kEnd;
    return item;
  }
  item.What = Item::kBlock;
  try {
    item.Block.Stored = EncodeBlock(content, level_, item.Block.Length);
  } catch (const ArchiveFailure& f) {
    return Item{Item::kFailure, {0, 0}, f.code, {}};
  }
  item.Block.Content = content.size();
  return item;
}

void BlockReadAhead::Work() {
  std::unique_lock lock(mutex_);
  while (true) {
    ++idle_;
    consumed_.wait(lock, [&] {
      return stop_ || (claimed_ < slots_.size() &&
                       (claimed_ == current_ || (claimed_ < current_ + kFilesAhead && waitingBytes_ < kBytesAhead)));
    });
    --idle_;
    if (stop_) return;
    Reading reading;
    reading.Index = claimed_++;
    Slot& slot = slots_[reading.Index];
    // Items go over in groups, so that the threads meet once per group.
    std::vector<Item> made;
    bool last = false;
    while (!last) {
      lock.unlock();
      made.clear();
      while (!last && made.size() < kBlocksWaiting) {
        std::optional<Item> item;
        try {
          item = Step(reading);
        } catch (const std::exception&) {  // out of memory
          item = Item{Item::kFailure, {0, 0}, CompressionError, {}};
        }
        last = !item || item->What == Item::kEnd || item->What == Item::kFailure;
        if (item) made.push_back(std::move(*item));
      }
      lock.lock();
      // A file far ahead of the writer waits; the writer's own never does
      // for long, as the writer empties it.
      ++idle_;
      consumed_.wait(lock, [&] { return stop_ || slot.Items.size() < kBlocksWaiting; });
      --idle_;
      if (stop_) return;
      for (Item& item : made) {
        waitingBytes_ += item.Block.Stored.size();
        slot.Items.push_back(std::move(item));
      }
      slot.Complete = last;
      if (writerWaiting_ && reading.Index == current_) produced_.notify_one();
    }
  }
}

BlockReadAhead::Item BlockReadAhead::Take() {
  if (ready_.empty()) {
    std::unique_lock lock(mutex_);
    if (current_ >= slots_.size()) return Item{Item::kEnd, {0, 0}, 0, {}};
    Slot& slot = slots_[current_];
    if (workers_.empty()) {
      // Without workers: the writer's own file, one step at a time.
      if (inline_.Index != current_) {
        inline_ = Reading();
        inline_.Index = current_;
      }
      if (slot.Items.empty() && !slot.Complete) {
        std::optional<Item> item = Step(inline_);
        slot.Complete = !item || item->What == Item::kEnd || item->What == Item::kFailure;
        if (item) {
          waitingBytes_ += item->Block.Stored.size();
          slot.Items.push_back(std::move(*item));
        }
      }
    } else {
      writerWaiting_ = true;
      produced_.wait(lock, [&] { return !slot.Items.empty() || slot.Complete; });
      writerWaiting_ = false;
    }
    if (slot.Items.empty()) {  // vanished
      ++current_;
      if (idle_ > 0) consumed_.notify_all();
      return Item{Item::kEntry, {slots_.size(), 0}, 0, {}};
    }
    ready_.swap(slot.Items);
    for (const Item& item : ready_) waitingBytes_ -= item.Block.Stored.size();
    if (idle_ > 0) consumed_.notify_all();
  }
  Item item = std::move(ready_.front());
  ready_.pop_front();
  if (item.What == Item::kEnd) {
    const std::lock_guard lock(mutex_);
    ++current_;
    if (idle_ > 0) consumed_.notify_all();
  }
  if (item.What == Item::kFailure) throw ArchiveFailure{item.Failure};
  return item;
}

std::optional<BlockReadAhead::Entry> BlockReadAhead::NextEntry() {
  while (true) {
    {
      const std::lock_guard lock(mutex_);
      if (current_ >= slots_.size() && ready_.empty()) return std::nullopt;
    }
    Item item = Take();
    if (item.What == Item::kEntry && item.Opened.Index < slots_.size()) return item.Opened;
  }
}

const EncodedBlock* BlockReadAhead::NextBlock() {
  taken_ = Take();
  return taken_.What == Item::kBlock ? &taken_.Block : nullptr;
}

}  // namespace zorv::backup
