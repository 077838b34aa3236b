/*
 * Settles how a program starts and lets one process at a time hold its engine. StartWindowProgram
 * ties the pieces together: TakeEngineLock either wins an flock on the lock file or reads the
 * holder's text from it, and the outcome decides between listening on the instance socket, handing
 * over to the running window and writing an error line. The lock lasts as long as the descriptor
 * inside the returned EngineLock stays open, so the caller must keep that result while the engine
 * runs.
 */
#include "common/program_start.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "common/process/instance_socket.h"
#include "common/program_folder.h"
#include "common/process/system_info.h"

namespace zorv {

// The option is tested first, so it wins over a display. A variable that is set but empty counts
// as unset: DISPLAY="" alone gives true, DISPLAY=":0" gives false.
bool RunsHeadless(const std::vector<std::string>& arguments,
                  const std::function<const char*(const char*)>& environment) {
  if (std::find(arguments.begin(), arguments.end(), kHeadlessOption) != arguments.end()) return true;
  for (const char* name : {"WAYLAND_DISPLAY", "DISPLAY", "QT_QPA_PLATFORM"}) {
    const char* value = environment(name);
    if (value && *value) return false;
  }
  return true;
}

bool RunsHeadless(const std::vector<std::string>& arguments) {
  return RunsHeadless(arguments, [](const char* name) { return std::getenv(name); });
}

std::string ExecWindowProgram(const std::string& windowProgram, char** argv) {
  const std::string path = ExecutableFolder() + windowProgram;
  ::execv(path.c_str(), argv);
  // Reached only when execv failed, since a successful call never returns.
  return "cannot start " + path + ": " + std::strerror(errno);
}

// All or nothing: "412 anna window" fills the holder, while an empty text or an unknown mode
// leaves Pid 0, for which EngineHeldText names no holder.
EngineHolder ParseEngineHolder(const std::string& text) {
  EngineHolder holder;
  std::istringstream in(text);
  long pid = 0;
  std::string user, mode;
  if (in >> pid >> user >> mode && pid > 0 && (mode == "headless" || mode == "window")) {
    holder.Pid = pid;
    holder.User = user;
    holder.Mode = mode;
  }
  return holder;
}

std::string EngineHeldText(const std::string& runningAlready, const EngineHolder& holder) {
  if (holder.Pid <= 0) return runningAlready;
  return runningAlready + " (process " + std::to_string(holder.Pid) + ", " + holder.User + ", " + holder.Mode + ")";
}

std::string EngineLockErrorText(const std::string& path, const std::string& error) {
  return "Cannot open the lock file " + path + ": " + error;
}

namespace {

std::string ReadHolderText(int fd) {
  std::string text;
  char buffer[256];
  // pread takes its own offset and leaves the descriptor's position alone. The size test stops the
  // reading of an unexpectedly large file.
  for (off_t at = 0; text.size() < 4096;) {
    const ssize_t got = ::pread(fd, buffer, sizeof buffer, at);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
    at += got;
  }
  return text;
}

}  // namespace

EngineLock TakeEngineLock(const std::string& path, EngineMode mode) {
  EngineLock lock;
  std::error_code ec;
  const std::filesystem::path file(path);
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
  // Another account's lock file can still be locked and read, not written.
  bool writable = true;
  // O_NOFOLLOW refuses a symbolic link as the last part of the path; O_CLOEXEC keeps a program
  // executed later from inheriting the descriptor and the lock with it.
  UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644));
  if (!fd.valid() && errno == EACCES) {
    writable = false;
    fd = UniqueFd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  }
  if (!fd.valid()) {
    lock.Error = std::strerror(errno);
    return lock;
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    lock.Error = "not a plain file";
    return lock;
  }
  int rc;
  // With LOCK_NB a lock held elsewhere fails at once with EWOULDBLOCK; only an interrupted call is
  // repeated.
  while ((rc = ::flock(fd.get(), LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
  }
  if (rc != 0) {
    if (errno != EWOULDBLOCK) {
      lock.Error = std::strerror(errno);
      return lock;
    }
    lock.Result = EngineLock::State::Held;
    lock.Holder = ParseEngineHolder(ReadHolderText(fd.get()));
    return lock;
  }
  // Written only once the lock is won, so a losing start never overwrites the holder's text.
  // Truncating first removes the tail of a longer earlier line.
  if (writable) {
    const std::string text = std::to_string(::getpid()) + " " + CurrentUserName() + " " +
                             (mode == EngineMode::Window ? "window" : "headless") + "\n";
    if (::ftruncate(fd.get(), 0) == 0) {
      (void)!::pwrite(fd.get(), text.data(), text.size(), 0);
    }
  }
  lock.Result = EngineLock::State::Taken;
  lock.Fd = std::move(fd);
  return lock;
}

WindowStart StartWindowProgram(const std::string& lockPath, const std::string& programName,
                               const std::string& programFolder, const std::string& runningAlready,
                               std::ostream& errors) {
  WindowStart start;
  const std::string socket = InstanceSocketPath(programName, programFolder);
  start.Lock = TakeEngineLock(lockPath, EngineMode::Window);
  if (start.Lock.Taken()) {
    start.Run = true;
    // Only the process that won the lock gets here, so two starts do not compete for the socket.
    start.Listener = ListenInstanceSocket(socket);
    return start;
  }
  if (start.Lock.Result == EngineLock::State::Held && HandToRunningViewer(socket, {})) {
    start.ExitCode = 0;
    return start;
  }
  errors << (start.Lock.Result == EngineLock::State::Held ? EngineHeldText(runningAlready, start.Lock.Holder)
                                                           : EngineLockErrorText(lockPath, start.Lock.Error))
         << std::endl;
  start.ExitCode = 1;
  return start;
}

}  // namespace zorv
