/*
 * Gives a writer exclusive hold of the folder an output file lies in and tidies the target before
 * handing the lock over. Both public functions first rule out folders that need no lock, then take
 * it and run the shared clean-up; the job version also asks viewers to close while it waits. A
 * caller must tell nullopt, where it may not write, from an unlocked lock, where it goes on
 * without one.
 */
#include "jobengine/output/output_target_lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "common/files/output_folder_lock.h"
#include "common/files/temporary_files.h"
#include "core/log/job_log.h"
#include "platform/pdf/incremental_append.h"

namespace zorv {
namespace {

namespace fs = std::filesystem;

// O_NOFOLLOW refuses a symbolic link and O_NONBLOCK keeps a FIFO from blocking the open; the fstat
// test then accepts a regular file alone. The lock file is created if it is missing.
bool CanOpenLockFile(const std::string& folder) {
  const std::string file = OutputFolderLockFile(folder);
  UniqueFd fd(::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0664));
  struct stat st;
  return fd.valid() && ::fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode);
}

FileLock LockFolder(const std::string& folder, int timeoutMs) {
  return LockOutputFolder(folder, FileLock::Mode::Exclusive, timeoutMs);
}

// With the lock held, whatever a writer killed during its final write left
// beside the target goes, and an update it left unfinished is cut off.
FileLock Taken(FileLock lock, const std::string& target) {
  RemoveStaleTemporaries(target);
  pdf::RecoverInterruptedAppend(target);
  return lock;
}

std::string FolderOf(const std::string& target) {
  // A bare file name has no parent path and means the current folder.
  const fs::path parent = fs::path(target).parent_path();
  return parent.empty() ? std::string(".") : parent.string();
}

}  // namespace

std::optional<FileLock> LockOutputFile(const std::string& target, std::chrono::milliseconds wait) {
  const std::string folder = FolderOf(target);
  std::error_code ec;
  if (!fs::is_directory(folder, ec) || !CanOpenLockFile(folder)) return FileLock();
  FileLock lock = LockFolder(folder, static_cast<int>(std::max<long long>(0, wait.count())));
  if (!lock.locked()) return std::nullopt;
  return Taken(std::move(lock), target);
}

std::optional<FileLock> LockOutputTarget(const Process& rt, JobState& job, const std::string& target,
                                         std::chrono::milliseconds wait) {
  const std::string folder = FolderOf(target);
  std::error_code ec;
  // The job's own port folder is locked by the job already: no other writer
  // comes in.
  if (job.PortLock.locked() && fs::path(job.PortLockFolder) == fs::path(folder)) return FileLock();
  if (!fs::is_directory(folder, ec) || !CanOpenLockFile(folder)) return FileLock();

  // A first try without waiting leaves the log and the viewers alone when nobody holds the lock.
  FileLock lock = LockFolder(folder, 0);
  if (lock.locked()) return Taken(std::move(lock), target);

  const std::string name = fs::path(target).filename().string();
  WriteLog(rt, " - File \"" + target + "\" is locked, closing will continue processing", LogDebug1);
  WriteLog(rt, "Adobe Reader - [" + name + "]", LogCloseWindow);
  WriteLog(rt, name + " - Adobe Reader", LogCloseWindow);
  const auto deadline = std::chrono::steady_clock::now() + wait;
  while (true) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // The wait runs in slices of at most 500 ms: 1200 ms gives about 500, 500 and 200. The
    // deadline is tested after the try, so even a wait of 0 gets one here.
    lock = LockFolder(folder, static_cast<int>(std::clamp<long long>(left.count(), 0, 500)));
    if (lock.locked()) return Taken(std::move(lock), target);
    if (std::chrono::steady_clock::now() >= deadline) break;
  }
  WriteLog(rt, " - File \"" + target + "\" is still locked, it was not written", LogNormal);
  return std::nullopt;
}

}  // namespace zorv
