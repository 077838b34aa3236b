/*
 * Expands file masks into a list of distinct paths and writes those files as one archive, split
 * over volumes when a size limit is set. BackupFiles gathers the paths first, hands them to the
 * read-ahead, then alternates between asking for an entry and draining its blocks into the output.
 * The archive is a header, then for each entry a name, a time and data sections, closed by a zero.
 * The handlers are given the shared proceed flag, which the writing loops test.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <unordered_set>

#include "common/text/text_helpers.h"
#include "console/backup/archive_format.h"
#include "console/backup/backup_file.h"
#include "console/backup/block_read_ahead.h"
#include "console/backup/dos_masks.h"

namespace zorv::backup {

namespace {

namespace fs = std::filesystem;

int ZlibLevel(CompressionLevel level) {
  switch (level) {
    case CompressionLevel::clFastest: return 1;
    case CompressionLevel::clNone: return 0;
    case CompressionLevel::clMax: return 9;
    default: return 6;  // zlib's default
  }
}

// paths and lowered grow together, so one index names the same file in both.
struct Collected {
  std::vector<std::string> paths;  // as the file system spells them
  std::vector<std::string> lowered;
  std::unordered_set<std::string> taken;  // the lowered, for a quick look-up
};

void Add(Collected& c, const std::string& path, const std::string& archiveLower) {
  std::string lower = ToLower(path);
  if (lower == archiveLower || !c.taken.insert(lower).second) return;
  c.paths.push_back(path);
  c.lowered.push_back(std::move(lower));
}

// The files of one mask; with " /s" those of the sub-folders first, depth first.
void CollectMask(const std::string& maskText, Collected& c, const std::string& archiveLower) {
  std::string mask = Trim(maskText);
  const bool recurse = EndsWithIgnoreCase(mask, " /s");
  if (recurse) mask = Trim(mask.substr(0, mask.size() - 3));
  const fs::path path(mask);
  const std::string folder = path.has_parent_path() ? path.parent_path().string() : ".";
  const std::string pattern = path.filename().string();
  std::error_code ec;
  std::vector<fs::directory_entry> entries;
  for (const auto& e : fs::directory_iterator(folder, ec)) entries.push_back(e);
  // The file system returns entries in no fixed order; sorting makes the archive's order
  // repeatable.
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.path() < b.path(); });
  // Linked folders are left out, as a link to a parent folder would recurse again and again.
  if (recurse)
    for (const auto& e : entries)
      if (e.is_directory(ec) && !e.is_symlink(ec)) CollectMask((e.path() / pattern).string() + " /s", c, archiveLower);
  for (const auto& e : entries)
    if (e.is_regular_file(ec) && MatchesDosMask(pattern, e.path().filename().string()))
      Add(c, fs::absolute(e.path(), ec).string(), archiveLower);
}

}  // namespace

void BackupFile::Report() {
  if (error_ == NoError) return;
  if (OnError) OnError(error_, BackupErrorText(error_));
}

bool BackupFile::BackupFiles(const std::vector<std::string>& masks, const std::string& archive) {
  error_ = NoError;
  files_ = 0;
  bool proceed = true;
  auto progress = [&](const std::string& file, int percent) {
    if (OnProgress) OnProgress(file, percent, proceed);
  };
  progress("", 0);
  std::error_code ec;
  Collected collected;
  const std::string archiveLower = ToLower(fs::absolute(archive, ec).string());
  for (const std::string& mask : masks) CollectMask(mask, collected, archiveLower);

  // The files are read and compressed from here on, while the header's
  // total is counted; the identity list, first when asked for, only then.
  const int level = ZlibLevel(Compression);
  // The read-ahead keeps a reference to this vector and sizes its slots from it, so the vector is
  // complete before ahead is made and stays unchanged after.
  std::vector<EntrySource> sources;
  std::optional<BlockReadAhead> ahead;
  if (!SaveFileID) {
    for (const std::string& path : collected.paths) sources.push_back({path});
    ahead.emplace(sources, level);
  }
  std::int64_t total = 0;
  std::string idList;
  for (const std::string& path : collected.paths) {
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) continue;
    total += st.st_size;
    if (SaveFileID)
      idList += path + "\t" + std::to_string(DosDateTime(st.st_mtime)) + "=" + std::to_string(st.st_size) + "\r\n";
  }
  if (SaveFileID) {
    total += static_cast<std::int64_t>(idList.size());
    sources.push_back({std::string(kFileListName), &idList, DosDateTime(std::time(nullptr))});
    for (const std::string& path : collected.paths) sources.push_back({path});
    ahead.emplace(sources, level);
  }

  ArchiveOutput out;
  bool complete = false;
  try {
    if (!out.Open(archive)) throw ArchiveFailure{CannotWriteArchive};
    out.Int(static_cast<std::int32_t>(BackupTitle.size()));
    out.Bytes(BackupTitle);
    // The field holds 32 bits, so a total of 3,000,000,000 is stored as 2,147,483,647.
    out.Int(static_cast<std::int32_t>(std::min<std::int64_t>(total, INT32_MAX)));
    out.Int(static_cast<std::int32_t>(collected.paths.size()));
    std::int64_t done = 0;
    int volume = 1;

    // Writes one entry's bytes as data sections, over volumes when full.
    auto writeData = [&] {
      bool more = true;
      while (proceed) {
        out.Bytes(kSectionMark);
        // Every section takes at least one block, so a tiny volume size
        // cannot make volumes without end.
        bool first = true;
        while (proceed) {
          // With MaxSize 1,000,000 the section ends once the position reaches 983,516, before
          // another block is taken from the read-ahead.
          if (!first && MaxSize != 0 && out.Position() >= static_cast<std::int64_t>(MaxSize) - 16484) break;
          first = false;
          // The block lives in the read-ahead and is replaced by the next call, so it is written
          // out at once.
          const EncodedBlock* block = ahead->NextBlock();
          if (!block) {
            more = false;
            break;
          }
          out.Int(block->Length);
          out.Bytes(block->Stored);
          done += static_cast<std::int64_t>(block->Content);
          progress("", total > 0 ? static_cast<int>(done * 100 / total) : 0);
        }
        // A zero length ends the section; the reader's readSection returns there.
        out.Int(0);
        if (!more || !proceed) return;
        ++volume;
        // Volume 2 gives 002 and volume 12 gives 012, which keeps the name at the 12 bytes the
        // reader tests for.
        std::string digits = "00" + std::to_string(volume);
        out.Int(12);
        out.Bytes(std::string(kNextDiskName) + digits.substr(digits.size() - 3));
        out.Close();
        if (OnNeedDisk) OnNeedDisk(volume, proceed);
        if (!proceed) return;
        if (!out.Open(VolumeName(archive, volume))) throw ArchiveFailure{CannotWriteArchive};
      }
    };

    while (proceed) {
      const std::optional<BlockReadAhead::Entry> entry = ahead->NextEntry();
      if (!entry) break;
      const bool list = sources[entry->Index].Text != nullptr;
      // With the identity list at index 0, entry 3 is lowered[2]. Names are stored in lower case,
      // and a restore creates them so.
      const std::string& name =
          list ? sources[entry->Index].Path : collected.lowered[entry->Index - (SaveFileID ? 1 : 0)];
      out.Int(static_cast<std::int32_t>(name.size()));
      out.Bytes(name);
      out.Int(static_cast<std::int32_t>(entry->DosTime));
      writeData();
      if (!list) ++files_;
    }
    // A zero name length is the reader's end mark; a cancelled run leaves it out.
    if (proceed) out.Int(0);
    out.Close();
    complete = proceed;
  } catch (const ArchiveFailure& f) {
    error_ = f.code;
    out.Discard();
  }
  // Sent after a failure or a cancel too; complete is already settled, so clearing proceed here
  // changes nothing.
  progress("", 100);
  Report();
  return complete && error_ == NoError;
}

}  // namespace zorv::backup
