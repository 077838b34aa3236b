/*
 * Starts programs in a process group or session of their own, collects what they print and how
 * they end, and stops them when their time is up. Start turns a request into a running child,
 * through StartLimited when limits are set and through posix_spawn otherwise; Wait or TryWait then
 * gathers the result. They share the child's pid and the read ends of its pipes, with -1 for none.
 * Reap clears the pid as soon as the child is collected, so that Stop cannot signal a number the
 * kernel may have given to another process.
 */
#include "common/process/process_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <cstring>
#include <utility>

#include "common/files/path_rules.h"
#include "common/process/limited_spawn.h"
#include "common/program_folder.h"

extern char** environ;

namespace zorv {
namespace {

using Clock = std::chrono::steady_clock;

void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// The inherited environment (when wanted) with the request's entries put in.
std::vector<std::string> BuildEnvironment(const std::vector<std::string>& extra, bool inherit) {
  std::vector<std::string> env;
  for (char** e = environ; inherit && e && *e; ++e) env.emplace_back(*e);
  for (const std::string& entry : extra) {
    std::size_t eq = entry.find('=');
    // The key keeps its "=", so that "LANG=C" replaces "LANG=de" but leaves "LANGUAGE=de" alone.
    // Of two request entries with the same key, the later one wins.
    std::string key = entry.substr(0, eq == std::string::npos ? entry.size() : eq + 1);
    bool replaced = false;
    for (std::string& have : env) {
      if (have.compare(0, key.size(), key) == 0) {
        have = entry;
        replaced = true;
      }
    }
    if (!replaced) env.push_back(entry);
  }
  return env;
}

// The pointers lead into `texts`, which must stay alive and unchanged until the program has
// started. The closing null is how exec finds the end of the list.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> out;
  out.reserve(texts.size() + 1);
  for (std::string& t : texts) out.push_back(t.data());
  out.push_back(nullptr);
  return out;
}

// Reads what is there without blocking; false at end of file.
bool Drain(int fd, std::string& into, std::size_t limit) {
  char buffer[8192];
  while (true) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got > 0) {
      // Past the limit the bytes are still read but dropped, since a full pipe would block the
      // program. With a limit of 10,000, a first read of 8,192 bytes is kept whole, a second keeps
      // 1,808 and later ones nothing.
      std::size_t room = into.size() < limit ? limit - into.size() : 0;
      into.append(buffer, std::min<std::size_t>(room, static_cast<std::size_t>(got)));
      continue;
    }
    if (got == 0) return false;
    if (errno == EINTR) continue;
    // An empty pipe whose writer is still there counts as open; another error is treated like the
    // end of file, and the callers that go on reading close the descriptor.
    return errno == EAGAIN || errno == EWOULDBLOCK;
  }
}

// A program of this build: a path within the folder above this program's.
bool ProgramOfThisBuild(const std::string& program) {
  return program.find('/') != std::string::npos && IsInsideFolder(ExecutableFolder() + "..", program);
}

std::chrono::milliseconds CpuTimeOf(const rusage& usage) {
  auto ms = [](const timeval& t) { return static_cast<long long>(t.tv_sec) * 1000 + t.tv_usec / 1000; };
  return std::chrono::milliseconds(ms(usage.ru_utime) + ms(usage.ru_stime));
}

// Owns the spawn settings, so that each early return in Start releases them.
struct SpawnParts {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  SpawnParts() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
  }
  ~SpawnParts() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
  }
};

}  // namespace

// The assignment calls Stop first, so this relies on the members' defaults describing no child.
ChildProcess::ChildProcess(ChildProcess&& other) noexcept { *this = std::move(other); }

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    // The child held so far is stopped before its pid and pipes are overwritten. The source is
    // left with -1 throughout, so its destructor does not stop the child that moved here.
    Stop();
    pid_ = std::exchange(other.pid_, -1);
    outFd_ = std::exchange(other.outFd_, -1);
    errFd_ = std::exchange(other.errFd_, -1);
    timeout_ = other.timeout_;
    limit_ = other.limit_;
    cpuSeconds_ = other.cpuSeconds_;
    cpuTime_ = other.cpuTime_;
  }
  return *this;
}

bool BuiltWithAddressSanitizer() {
#if defined(__SANITIZE_ADDRESS__)
  return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return true;
#else
  return false;
#endif
#else
  return false;
#endif
}

ChildProcess::~ChildProcess() { Stop(); }

ChildProcess ChildProcess::Start(const ProcessRequest& request, std::string& error) {
  ChildProcess child;
  child.timeout_ = request.Timeout;
  child.limit_ = request.OutputLimit;
  child.cpuSeconds_ = request.Limits.CpuSeconds;
  if (request.Arguments.empty() || request.Arguments[0].empty()) {
    error = "no program given";
    return child;
  }
  int outPipe[2] = {-1, -1};
  int errPipe[2] = {-1, -1};
  // Close-on-exec keeps the pipe ends themselves out of the program; only the copies made on 1 and
  // 2 survive the exec. If the first pipe fails the second is not tried, and CloseFd passes over
  // the -1 entries.
  if (request.CaptureOutput && (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0)) {
    error = std::string("cannot make a pipe: ") + std::strerror(errno);
    for (int* fd : {&outPipe[0], &outPipe[1], &errPipe[0], &errPipe[1]}) CloseFd(*fd);
    return child;
  }

  SpawnParts parts;
  // The file actions run in the child in the order they are added here, so closing everything from
  // 3 up has to come after the pipes are copied to 1 and 2.
  posix_spawn_file_actions_addopen(&parts.actions, 0, "/dev/null", O_RDONLY, 0);
  if (request.CaptureOutput) {
    posix_spawn_file_actions_adddup2(&parts.actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&parts.actions, errPipe[1], 2);
  } else if (!request.InheritErrors) {
    posix_spawn_file_actions_addopen(&parts.actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&parts.actions, 2, "/dev/null", O_WRONLY, 0);
  } else {
    posix_spawn_file_actions_addopen(&parts.actions, 1, "/dev/null", O_WRONLY, 0);
  }
  if (!request.WorkingFolder.empty())
    posix_spawn_file_actions_addchdir_np(&parts.actions, request.WorkingFolder.c_str());
  // Own process group, so that a stop reaches whatever the program started;
  // default signal handling and an empty signal mask whatever ours are.
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&parts.attr, &none);
  posix_spawnattr_setsigdefault(&parts.attr, &all);
  if (request.NewSession) {
    posix_spawn_file_actions_addclosefrom_np(&parts.actions, 3);
    posix_spawnattr_setflags(&parts.attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  } else {
    posix_spawnattr_setpgroup(&parts.attr, 0);
    posix_spawnattr_setflags(&parts.attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  }

  ResourceLimits limits = request.Limits;
  // AddressSanitizer reserves terabytes of address space for its shadow memory, so a program built
  // with it could not start under such a limit.
  if (BuiltWithAddressSanitizer() && ProgramOfThisBuild(request.Arguments[0])) limits.AddressSpaceBytes = 0;
  std::vector<std::string> argTexts = request.Arguments;
  std::optional<std::string> found;
  if (limits.any()) {
    // Looked up here, on our PATH, as an unlimited start would.
    found = FindProgram(request.Arguments[0]);
    if (!found) {
      error = request.Arguments[0] + ": " + std::strerror(ENOENT);
      CloseFd(outPipe[0]);
      CloseFd(outPipe[1]);
      CloseFd(errPipe[0]);
      CloseFd(errPipe[1]);
      return child;
    }
  }
  std::vector<std::string> envTexts = BuildEnvironment(request.Environment, request.InheritEnvironment);
  std::vector<char*> argv = Pointers(argTexts);
  std::vector<char*> envp = Pointers(envTexts);
  // Only the path to execute is the one looked up; the program still sees its name as the request
  // gave it in argv[0].
  const std::string& program = found ? *found : argTexts[0];
  pid_t pid = -1;
  int rc = 0;
  if (found) {
    // The kernel's bounds hold from the program's first instruction: the
    // child sets them on itself before it becomes the program. SIGXCPU at
    // the CPU limit, SIGKILL a second later for a program that ignores it.
    LimitedStart start;
    start.Program = program.c_str();
    start.Arguments = argv.data();
    start.Environment = envp.data();
    start.Output = request.CaptureOutput ? outPipe[1] : -1;
    start.Errors = request.CaptureOutput ? errPipe[1] : -1;
    start.KeepErrors = !request.CaptureOutput && request.InheritErrors;
    start.Folder = request.WorkingFolder.empty() ? nullptr : request.WorkingFolder.c_str();
    start.NewSession = request.NewSession;
    if (limits.AddressSpaceBytes > 0) start.AddressSpace = {limits.AddressSpaceBytes, limits.AddressSpaceBytes};
    // A limit of 10 gives a soft limit of 10 seconds and a hard one of 11.
    if (limits.CpuSeconds > 0) start.Cpu = {limits.CpuSeconds, limits.CpuSeconds + 1};
    pid = StartLimited(start, rc);
  } else {
    // Both posix_spawn calls return the error number instead of setting errno, and StartLimited
    // fills rc the same way, so one check below serves all three.
    rc = program.find('/') == std::string::npos
             ? posix_spawnp(&pid, program.c_str(), &parts.actions, &parts.attr, argv.data(), envp.data())
             : posix_spawn(&pid, program.c_str(), &parts.actions, &parts.attr, argv.data(), envp.data());
  }
  // The write ends must be closed here, or our own copies would keep the pipes from ever reporting
  // end of file.
  CloseFd(outPipe[1]);
  CloseFd(errPipe[1]);
  if (rc != 0) {
    error = program + ": " + std::strerror(rc);
    CloseFd(outPipe[0]);
    CloseFd(errPipe[0]);
    return child;
  }
  child.pid_ = pid;
  child.outFd_ = outPipe[0];
  child.errFd_ = errPipe[0];
  // Drain reads until the pipe is empty and would hang there on a blocking descriptor. Only our
  // read ends change; the program's writes still block as usual.
  for (int fd : {child.outFd_, child.errFd_})
    if (fd >= 0) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  return child;
}

// True only when this call collected the child and filled `status`. False with the pid kept means
// it is still running; false with the pid cleared means there is no child of ours left to wait
// for.
bool ChildProcess::Reap(int& status, bool block) {
  while (true) {
    rusage usage{};
    pid_t got = ::wait4(pid_, &status, block ? 0 : WNOHANG, &usage);
    if (got == pid_) {
      pid_ = -1;
      cpuTime_ = CpuTimeOf(usage);
      return true;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) pid_ = -1;  // not ours any more
    return false;
  }
}

std::optional<ProcessResult> ChildProcess::TryWait() {
  if (pid_ <= 0) return std::nullopt;
  int status = 0;
  const bool reaped = Reap(status, false);
  // The pid, not `reaped`, tells whether the child is still running. When it is gone but was not
  // collected here, the result carries its output without an exit status.
  if (pid_ > 0) return std::nullopt;
  ProcessResult result;
  result.Started = true;
  if (outFd_ >= 0) Drain(outFd_, result.Output, limit_);
  if (errFd_ >= 0) Drain(errFd_, result.Errors, limit_);
  CloseFd(outFd_);
  CloseFd(errFd_);
  if (reaped) FillEnded(result, status);
  return result;
}

ProcessResult ChildProcess::Wait() {
  ProcessResult result;
  if (pid_ <= 0) return result;
  result.Started = true;
  const auto deadline = Clock::now() + timeout_;
  int status = 0;
  bool exited = false;
  while (true) {
    int before = pid_;
    // Reaping comes before reading: once the child is known to have ended, all it wrote is already
    // in the pipes, and the last Drain gets it.
    Reap(status, false);
    if (pid_ < 0 && before > 0) exited = true;
    // Read what the program wrote; once it has ended, take what is left and
    // stop (a grandchild may hold the pipes open much longer).
    pollfd fds[2];
    int count = 0;
    for (int fd : {outFd_, errFd_})
      if (fd >= 0) fds[count++] = {fd, POLLIN, 0};
    if (exited) {
      if (outFd_ >= 0) Drain(outFd_, result.Output, limit_);
      if (errFd_ >= 0) Drain(errFd_, result.Errors, limit_);
      break;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) {
      result.TimedOut = true;
      break;
    }
    // The wait is cut to 100 ms because the program's end does not wake the poll while a
    // grandchild holds the pipes open. With 30 ms left it waits 30.
    int wait = static_cast<int>(std::min<long long>(left, 100));
    if (count == 0) {
      // Its output closed: the program is ending. Look again soon, not in
      // 100 ms steps, so that every tool run does not cost a step more.
      ::poll(nullptr, 0, std::min(wait, 2));
      continue;
    }
    if (::poll(fds, count, wait) > 0) {
      for (int i = 0; i < count; ++i) {
        if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        // Matched by descriptor, not by index: once the output pipe is closed, the error pipe is
        // the first entry.
        bool isOut = fds[i].fd == outFd_;
        if (!Drain(fds[i].fd, isOut ? result.Output : result.Errors, limit_)) CloseFd(isOut ? outFd_ : errFd_);
      }
    }
  }
  // Output read before the deadline stays in the result, but no exit code or signal is filled in.
  if (result.TimedOut) {
    Stop();
    return result;
  }
  CloseFd(outFd_);
  CloseFd(errFd_);
  FillEnded(result, status);
  return result;
}

// What is returned here is taken out of the pipe and will not appear in a later result. The output
// limit applies to each call by itself.
std::string ChildProcess::ReadAvailableOutput(std::chrono::milliseconds wait) {
  std::string got;
  if (outFd_ < 0) return got;
  pollfd fd{outFd_, POLLIN, 0};
  if (::poll(&fd, 1, static_cast<int>(wait.count())) > 0 && !Drain(outFd_, got, limit_)) CloseFd(outFd_);
  return got;
}

void ChildProcess::FillEnded(ProcessResult& result, int status) const {
  if (WIFEXITED(status)) result.ExitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.Signal = WTERMSIG(status);
  result.CpuTime = cpuTime_;
  // The kernel's CPU limit sends SIGXCPU, and SIGKILL a second later to a
  // program that ignores it: past its limit by then (the time reported is
  // sampled, a little short of the kernel's own count).
  result.CpuLimitHit = cpuSeconds_ > 0 && (result.Signal == SIGXCPU ||
                                           (result.Signal == SIGKILL && cpuTime_ >= std::chrono::seconds(cpuSeconds_)));
}

void ChildProcess::Stop() {
  CloseFd(outFd_);
  CloseFd(errFd_);
  // This check must come before the kill: with a pid of -1, the negated value would address
  // process 1, and with 0 our own group.
  if (pid_ <= 0) return;
  ::kill(-pid_, SIGTERM);
  int status = 0;
  // Up to 20 looks, 50 ms apart, give the program about a second to end on SIGTERM before its
  // group gets SIGKILL. Only then is it waited for without a time limit.
  for (int i = 0; i < 20 && pid_ > 0; ++i) {
    Reap(status, false);
    if (pid_ > 0) ::usleep(50 * 1000);
  }
  if (pid_ > 0) {
    ::kill(-pid_, SIGKILL);
    Reap(status, true);
  }
}

// Lets the program run on: with the pid forgotten, the destructor's Stop has nothing to signal.
void ChildProcess::Detach() {
  CloseFd(outFd_);
  CloseFd(errFd_);
  pid_ = -1;
}

ProcessResult RunProcess(const ProcessRequest& request) {
  std::string error;
  ChildProcess child = ChildProcess::Start(request, error);
  if (!child.started()) {
    ProcessResult result;
    result.StartError = error;
    return result;
  }
  return child.Wait();
}

std::optional<std::string> FindProgram(const std::string& program) {
  if (program.empty()) return std::nullopt;
  if (program.find('/') != std::string::npos) {
    if (::access(program.c_str(), X_OK) == 0) return program;
    return std::nullopt;
  }
  const char* path = std::getenv("PATH");
  std::string_view rest = path ? path : "/bin:/usr/bin";
  while (true) {
    const std::size_t colon = rest.find(':');
    // An empty entry in PATH means the current folder: "/a::/b" tries /a, then ".", then /b.
    const std::string folder(rest.substr(0, colon));
    const std::string candidate = (folder.empty() ? std::string(".") : folder) + "/" + program;
    struct stat st {};
    // Folders can pass the X_OK test too, hence the check for a regular file.
    if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
      return candidate;
    if (colon == std::string_view::npos) return std::nullopt;
    rest.remove_prefix(colon + 1);
  }
}

bool ProgramExists(const std::string& program) { return FindProgram(program).has_value(); }

}  // namespace zorv
