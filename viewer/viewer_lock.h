// The session lock: `<program name>.lck` in the user's folder, holding
// "<user>\r\n<computer>\r\n". A running viewer holds an flock on it for its
// whole life. The file is never deleted: a lock file deleted under a waiting
// start would let a second viewer lock a new file of the same name.
#pragma once

#include <string>

#include "common/files/file_lock.h"

namespace zorv {

struct ViewerLockHolder {
  std::string User, Computer;  // Computer keeps the line end its line was written with
};

std::string ViewerLockPath(const std::string& folder, const std::string& programName);
// Takes the lock and writes who holds it; a lock that is not locked() when
// another process holds it or the file cannot be made.
FileLock TakeViewerLock(const std::string& lockPath, const std::string& user, const std::string& computer);
// Who the file says holds the lock: the text split at its first CR LF.
ViewerLockHolder ReadViewerLockHolder(const std::string& lockPath);
// True when some process holds the lock on the file.
bool ViewerLockHeld(const std::string& lockPath);

}  // namespace zorv
