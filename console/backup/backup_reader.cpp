#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "common/files/path_rules.h"
#include "common/text/text_helpers.h"
#include "console/backup/archive_format.h"
#include "console/backup/backup_file.h"
#include "console/backup/file_sink.h"

namespace zorv::backup {

namespace {

namespace fs = std::filesystem;

// Names longer than this are no names: the archive is damaged or hostile.
constexpr std::int32_t kMaxNameLength = 4096;

// The parts of an archived path, split at '\' and '/' (a Windows sender
// stores backslash paths); nullopt when one would leave the target.
std::optional<std::vector<std::string>> PathParts(const std::string& archived) {
  std::vector<std::string> parts;
  std::string part;
  for (std::size_t i = 0; i <= archived.size(); ++i) {
    if (i < archived.size() && archived[i] != '\\' && archived[i] != '/') {
      part += archived[i];
      continue;
    }
    if (part == "..") return std::nullopt;
    if (!part.empty() && part != ".") parts.push_back(part);
    part.clear();
  }
  if (parts.empty() || archived.find('\0') != std::string::npos) return std::nullopt;
  return parts;
}

// The archived path without its drive ("c:\\"), or without its leading
// separators when it was archived on Linux.
std::string WithoutRoot(const std::string& archived) {
  if (archived.size() >= 3 && std::isalpha(static_cast<unsigned char>(archived[0])) && archived[1] == ':' &&
      (archived[2] == '\\' || archived[2] == '/'))
    return archived.substr(3);
  return archived.substr(std::min(archived.size(), archived.find_first_not_of("/\\")));
}

// Where an archived file goes below `target`; nullopt when nowhere.
std::optional<std::string> TargetName(const std::string& target, const std::string& archived, bool fullPath) {
  std::string relative;
  if (fullPath) {
    auto parts = PathParts(WithoutRoot(archived));
    if (!parts) return std::nullopt;
    for (const std::string& p : *parts) relative += (relative.empty() ? "" : "/") + p;
  } else {
    relative = archived.substr(archived.find_last_of("/\\") == std::string::npos ? 0 : archived.find_last_of("/\\") + 1);
    if (relative.empty() || relative == "." || relative == ".." || relative.find('\0') != std::string::npos)
      return std::nullopt;
  }
  // The folder is confined; a link planted at the file's own name is
  // replaced, not followed.
  const std::size_t slash = relative.rfind('/');
  if (slash == std::string::npos) return JoinPath(target, relative);
  auto folder = ConfinedPath(target, relative.substr(0, slash));
  if (!folder) return std::nullopt;
  return JoinPath(*folder, relative.substr(slash + 1));
}

bool Wanted(RestoreMode mode, const std::string& path, std::uint32_t dosTime) {
  if (mode == RestoreMode::rmAll) return true;
  struct stat st{};
  const bool exists = ::lstat(path.c_str(), &st) == 0;
  const bool older = exists && st.st_mtime < FromDosDateTime(dosTime);
  switch (mode) {
    case RestoreMode::rmNoOverwrite: return !exists;
    case RestoreMode::rmNewer: return !exists || older;
    case RestoreMode::rmExisting: return exists;
    case RestoreMode::rmExistingNewer: return exists && older;
    default: return true;
  }
}

}  // namespace

bool BackupFile::RestoreFiles(const std::string& archive, const std::string& targetFolder) {
  if (!fs::exists(archive)) return false;
  error_ = NoError;
  files_ = 0;
  bool proceed = true;
  // Without a target folder an archive could write anywhere it names.
  if (Trim(targetFolder).empty()) {
    error_ = CannotReadFile;
    Report();
    return false;
  }
  ArchiveInput in;
  try {
    if (!in.Open(archive)) throw ArchiveFailure{CannotReadArchive};
    const std::int32_t titleLength = in.Int(CannotReadArchive);
    if (titleLength < 0 || titleLength > kMaxNameLength) throw ArchiveFailure{CannotReadArchive};
    in.Skip(static_cast<std::size_t>(titleLength), CannotReadArchive);
    in.Int(CannotReadArchive);  // total bytes
    in.Int(CannotReadArchive);  // file count

    FileSink sink;
    bool writing = false;  // a file is being restored, also across volumes
    std::uint32_t currentTime = 0;
    auto finishFile = [&] {
      if (!writing) return;
      sink.Close(FromDosDateTime(currentTime));
      writing = false;
    };
    std::string madeFolder;  // the last folder known to be there
    // Reads one data section into the current file, or past it.
    auto readSection = [&](bool keep) {
      if (in.Bytes(4, CannotReadArchive) != kSectionMark) throw ArchiveFailure{InvalidArchiveType};
      while (proceed) {
        const std::int32_t length = in.Int(CannotReadArchive);
        if (length == 0) return;
        if (length > static_cast<std::int32_t>(kBlockSize) || length < -static_cast<std::int32_t>(kBlockSize))
          throw ArchiveFailure{InvalidArchiveType};
        const std::size_t stored = static_cast<std::size_t>(length < 0 ? -length : length);
        if (!keep) {
          in.Skip(stored, CannotReadArchive);
          continue;
        }
        sink.Write(DecodeBlock(length, in.Bytes(stored, CannotReadArchive)));
      }
    };

    int volume = 1;
    while (proceed) {
      const std::int32_t nameLength = in.Int(CannotReadArchive);
      if (nameLength == 0) break;
      if (nameLength < 1) continue;
      if (nameLength > kMaxNameLength) throw ArchiveFailure{CannotReadArchive};
      const std::string name = in.Bytes(static_cast<std::size_t>(nameLength), CannotReadArchive);
      if (nameLength == 12 && StartsWith(name, kNextDiskName)) {
        in.Close();
        volume = static_cast<int>(ToIntDef(name.substr(9), volume + 1));
        if (OnNeedDisk) OnNeedDisk(volume, proceed);
        if (!proceed) break;
        if (!in.Open(VolumeName(archive, volume))) throw ArchiveFailure{CannotReadArchive};
        readSection(writing);
        continue;
      }
      finishFile();
      const std::uint32_t dosTime = static_cast<std::uint32_t>(in.Int(CannotReadArchive));
      std::optional<std::string> target;
      bool restore = name != kFileListName;
      if (restore) target = TargetName(targetFolder, name, RestoreFullPath);
      // What is on disk decides here, or the owner's handler: all written first.
      if (restore && target && (Restore != RestoreMode::rmAll || OnRestoreFile)) sink.Flush();
      restore = restore && target && Wanted(Restore, *target, dosTime);
      if (restore && OnRestoreFile) {
        std::string renamed = *target;
        OnRestoreFile(renamed, dosTime, restore);
        // A handler's new name stays inside the target folder too.
        if (restore && renamed != *target) {
          target = IsInsideFolder(targetFolder, renamed) ? std::optional<std::string>(renamed) : std::nullopt;
          restore = target.has_value();
        }
      }
      if (restore) {
        const std::string parent = fs::path(*target).parent_path().string();
        if (parent != madeFolder) {
          std::error_code ec;
          fs::create_directories(parent, ec);
          restore = fs::is_directory(parent, ec);
          if (restore) madeFolder = parent;
        }
      }
      if (!restore) {
        readSection(false);
        continue;
      }
      sink.Create(*target);
      writing = true;
      currentTime = dosTime;
      readSection(true);
      ++files_;
    }
    finishFile();
    sink.Flush();
  } catch (const ArchiveFailure& f) {
    error_ = f.code;
  }
  Report();
  return error_ == NoError && proceed;
}

}  // namespace zorv::backup
