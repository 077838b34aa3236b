// The backup archive component: packs the files a list of masks names into
// one archive of zlib-compressed blocks (optionally over several volumes)
// and restores such an archive into a folder. The console's settings
// backups and the LPD server's job forwarding both use it.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace zorv::backup {

enum class CompressionLevel { clFastest, clNone, clDefault, clMax };
enum class RestoreMode { rmAll, rmNoOverwrite, rmNewer, rmExisting, rmExistingNewer };

// Error codes, reported once at the end of a call.
enum BackupError : int {
  NoError = 0,
  CannotReadFile = 1,
  OverwritingFailed = 2,
  CannotReadArchive = 3,
  CannotWriteArchive = 4,
  InvalidArchiveType = 5,
  CompressionError = 6,
  CannotCreateIdFile = 7,
};
std::string BackupErrorText(int code);

class BackupFile {
 public:
  static constexpr const char* kVersion = "5.00";

  std::string BackupTitle = "Scrivane Backup";
  CompressionLevel Compression = CompressionLevel::clDefault;
  RestoreMode Restore = RestoreMode::rmAll;
  std::int32_t MaxSize = 0;  // bytes per volume; 0: one volume
  bool RestoreFullPath = false;
  bool SaveFileID = false;

  // Progress in percent; clearing `proceed` stops the operation.
  std::function<void(const std::string& file, int percent, bool& proceed)> OnProgress;
  // Volume `disk` is wanted next; clearing `proceed` stops. Unset: volumes
  // are files beside the first and need nobody to insert them.
  std::function<void(int disk, bool& proceed)> OnNeedDisk;
  // May rename (within the target folder) or skip a file before it is restored.
  std::function<void(std::string& name, std::uint32_t dosTime, bool& restore)> OnRestoreFile;
  std::function<void(int code, const std::string& text)> OnError;

  // Masks: a path whose file part may hold DOS wildcards, optionally
  // followed by " /s" for every sub-folder too. True when the archive was
  // completed.
  bool BackupFiles(const std::vector<std::string>& masks, const std::string& archive);
  // Restores every entry into `targetFolder` (which must be given): by its
  // file name, or with RestoreFullPath by its archived path below the
  // folder. Names that would leave the folder are skipped. True when no
  // error occurred and nothing stopped the restore.
  bool RestoreFiles(const std::string& archive, const std::string& targetFolder);

  int LastError() const { return error_; }
  int FileCount() const { return files_; }

 private:
  void Report();
  int error_ = NoError;
  int files_ = 0;
};

// The DOS date-time of a local time (date in the high 16 bits).
std::uint32_t DosDateTime(std::time_t t);
std::time_t FromDosDateTime(std::uint32_t dos);

}  // namespace zorv::backup
