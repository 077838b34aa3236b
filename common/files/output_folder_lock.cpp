#include "common/files/output_folder_lock.h"

#include <filesystem>

namespace zorv {

std::string OutputFolderLockFile(const std::string& folder) {
  return (std::filesystem::path(folder) / kOutputFolderLockName).string();
}

FileLock LockOutputFolder(const std::string& folder, FileLock::Mode mode, int timeoutMs) {
  return FileLock(OutputFolderLockFile(folder), mode, timeoutMs, true, FileLock::Kind::Range);
}

}  // namespace zorv
