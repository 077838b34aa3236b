#include "viewer/viewer_lock.h"

#include <unistd.h>

#include "common/files/path_rules.h"
#include "common/text/text_helpers.h"
#include "common/files/whole_file.h"

namespace zorv {

std::string ViewerLockPath(const std::string& folder, const std::string& programName) {
  return JoinPath(folder, programName + ".lck");
}

FileLock TakeViewerLock(const std::string& lockPath, const std::string& user, const std::string& computer) {
  FileLock lock(lockPath, FileLock::Mode::Exclusive, 0);
  if (!lock.locked()) return lock;
  const std::string text = user + "\r\n" + computer + "\r\n";
  if (::ftruncate(lock.fd(), 0) != 0 || ::lseek(lock.fd(), 0, SEEK_SET) != 0 || !WriteAll(lock.fd(), text))
    lock.release();
  return lock;
}

ViewerLockHolder ReadViewerLockHolder(const std::string& lockPath) {
  std::string text = ReadWholeFile(lockPath).value_or("");
  ViewerLockHolder holder;
  holder.User = SplitFirst(text, "\r\n");
  holder.Computer = text;
  return holder;
}

bool ViewerLockHeld(const std::string& lockPath) {
  if (!FileExists(lockPath)) return false;
  FileLock probe(lockPath, FileLock::Mode::Exclusive, 0, false);
  return !probe.locked();
}

}  // namespace zorv
