#include "core/log/log_queue.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/files/file_lock.h"
#include "common/process/system_info.h"

namespace zorv {
namespace {

namespace fs = std::filesystem;

bool HoldMarkerActive(const std::string& hold, int staleMs) {
  struct stat st;
  if (::stat(hold.c_str(), &st) != 0) return false;
  auto age = std::chrono::system_clock::now() - std::chrono::system_clock::from_time_t(st.st_mtime);
  return age < std::chrono::milliseconds(staleMs);
}

using Clock = std::chrono::steady_clock;

// Opens the log for appending and locks it; the descriptor is only good when
// it still names the file at `path` (a drain may have deleted it meanwhile).
// `unwritable` tells an open that failed for good from a lock still held.
UniqueFd OpenLocked(const std::string& path, Clock::time_point deadline, bool& unwritable) {
  while (true) {
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0664));
    if (!fd.valid()) {
      unwritable = errno != EINTR && errno != EAGAIN;
      return {};
    }
    while (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
      if (Clock::now() >= deadline) return {};
      SleepMs(2);
    }
    struct stat byFd, byPath;
    if (::fstat(fd.get(), &byFd) == 0 && ::stat(path.c_str(), &byPath) == 0 && byFd.st_ino == byPath.st_ino &&
        byFd.st_dev == byPath.st_dev)
      return fd;
    if (Clock::now() >= deadline) return {};
  }
}

}  // namespace

bool AppendLogLines(const LogQueuePaths& paths, const std::vector<std::string>& lines, const AppendPolicy& policy) {
  std::string block;
  for (const auto& l : lines) {
    // A line stays one line, whoever made it: a break inside becomes a blank.
    std::string line = l;
    std::replace(line.begin(), line.end(), '\r', ' ');
    std::replace(line.begin(), line.end(), '\n', ' ');
    block += line + "\r\n";
  }
  // In 64 bits: a patient policy's product passes what an int holds.
  const auto deadline =
      Clock::now() + std::chrono::milliseconds(static_cast<long long>(std::max(policy.Tries, 1)) * policy.WaitStepMs);
  for (bool first = true;; first = false) {
    if (!first) {
      if (Clock::now() >= deadline) return false;
      SleepMs(policy.WaitStepMs);
    }
    // A reader is draining: wait for it in steps, as long as the marker is fresh.
    while (HoldMarkerActive(paths.HoldFile, policy.StaleHoldMs) && Clock::now() < deadline)
      SleepMs(policy.WaitStepMs);
    bool unwritable = false;
    const auto tryUntil = std::min(deadline, Clock::now() + std::chrono::milliseconds(policy.WaitStepMs));
    UniqueFd fd = OpenLocked(paths.LogFile, tryUntil, unwritable);
    if (unwritable) return false;
    if (!fd.valid()) continue;
    // A write that fails (a full disk) would fail again.
    const bool ok = WriteAll(fd.get(), block);
    ::flock(fd.get(), LOCK_UN);
    return ok;
  }
}

LogQueueDrain DrainLogQueue(const LogQueuePaths& paths) {
  LogQueueDrain out;
  std::error_code ec;
  if (!fs::exists(paths.LogFile, ec)) return out;
  { std::ofstream(paths.HoldFile, std::ios::app); }
  {
    FileLock lock(paths.LogFile, FileLock::Mode::Exclusive, -1, false);
    if (lock.locked()) {
      std::ifstream in(paths.LogFile, std::ios::binary);
      std::string line;
      while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        out.Lines.push_back(line);
      }
      if (::unlink(paths.LogFile.c_str()) != 0 && errno != ENOENT) {
        out.Failure = "Cannot remove " + paths.LogFile + ": " + std::strerror(errno);
        out.Lines.clear();
      }
    }
  }
  fs::remove(paths.HoldFile, ec);
  return out;
}

}  // namespace zorv
