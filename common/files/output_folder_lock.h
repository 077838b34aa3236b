// The lock of a folder that holds output files (a user's Output Tray, an
// archive folder): jobs hold it from reading an output file there to
// replacing it, and the client viewer holds it while it empties or replaces
// the tray's PDF. It is a range lock (common/files/file_lock.h) on a lock file in
// the folder, so it excludes across hosts where the folder lies on NFS or
// SMB, and it covers files of the folder that do not exist yet. The lock
// file stays: removing it would let a waiter lock a file no one else opens.
#pragma once

#include <string>
#include <string_view>

#include "common/files/file_lock.h"

namespace zorv {

inline constexpr std::string_view kOutputFolderLockName = ".zorv-output.lock";

// The lock file of `folder`.
std::string OutputFolderLockFile(const std::string& folder);

// Locks `folder`, creating its lock file when needed; waits at most
// `timeoutMs` (negative: without limit). Not locked when it is held that
// long or the lock file cannot be opened for writing.
FileLock LockOutputFolder(const std::string& folder, FileLock::Mode mode, int timeoutMs);

}  // namespace zorv
