#include "common/process/limited_spawn.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace zorv {
namespace {

constexpr std::size_t kChildStack = 64 * 1024;

struct Child {
  const LimitedStart* Start = nullptr;
  int Report = -1;  // a close-on-exec pipe: the errno of a step that failed
};

// Runs in the child, in our memory, while the parent waits: system calls
// only, nothing allocated, errno reported through the pipe.
[[noreturn]] void Fail(const Child& c, int step) {
  const int code = errno ? errno : step;
  while (::write(c.Report, &code, sizeof code) < 0 && errno == EINTR) {
  }
  ::_exit(127);
}

// Puts `fd` (or /dev/null opened with `flags`) on `target`.
bool Place(int fd, int target, int flags) {
  if (fd >= 0) return ::dup2(fd, target) == target;
  const int null = ::open("/dev/null", flags | O_CLOEXEC);
  if (null < 0) return false;
  const bool placed = ::dup2(null, target) == target;
  if (null != target) ::close(null);
  return placed;
}

int ChildMain(void* argument) {
  const Child& c = *static_cast<const Child*>(argument);
  const LimitedStart& s = *c.Start;
  // Our handlers must not run here: every signal to its default, then none blocked.
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  for (int sig = 1; sig < NSIG; ++sig)
    if (sig != SIGKILL && sig != SIGSTOP) ::sigaction(sig, &standard, nullptr);
  if (!Place(-1, 0, O_RDONLY) || !Place(s.Output, 1, O_WRONLY)) Fail(c, EBADF);
  if (!s.KeepErrors && !Place(s.Errors, 2, O_WRONLY)) Fail(c, EBADF);
  if (s.Folder && ::chdir(s.Folder) != 0) Fail(c, ENOENT);
  if (s.NewSession) {
    if (::setsid() < 0) Fail(c, EPERM);
    // No descriptor of ours but the report, which the exec closes.
    if (c.Report > 3) ::close_range(3, static_cast<unsigned>(c.Report) - 1, 0);
    ::close_range(static_cast<unsigned>(c.Report) + 1, ~0U, 0);
  } else if (::setpgid(0, 0) != 0) {
    Fail(c, EPERM);
  }
  const rlimit none{0, 0};
  if (::setrlimit(RLIMIT_CORE, &none) != 0 || ::setrlimit(RLIMIT_AS, &s.AddressSpace) != 0 ||
      ::setrlimit(RLIMIT_CPU, &s.Cpu) != 0)
    Fail(c, EPERM);
  sigset_t nothing;
  sigemptyset(&nothing);
  ::sigprocmask(SIG_SETMASK, &nothing, nullptr);
  ::execve(s.Program, s.Arguments, s.Environment);
  Fail(c, ENOEXEC);
}

}  // namespace

pid_t StartLimited(const LimitedStart& start, int& error) {
  const int savedErrno = errno;
  error = 0;
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) {
    error = errno;
    return -1;
  }
  // Above the standard descriptors, which the child replaces.
  if (report[1] < 3) {
    const int high = ::fcntl(report[1], F_DUPFD_CLOEXEC, 3);
    ::close(report[1]);
    report[1] = high;
    if (high < 0) {
      error = errno;
      ::close(report[0]);
      return -1;
    }
  }
  void* stack = ::mmap(nullptr, kChildStack, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  if (stack == MAP_FAILED) {
    error = errno;
    ::close(report[0]);
    ::close(report[1]);
    return -1;
  }
  Child child{&start, report[1]};
  // Every signal blocked until the child has put its handlers to their defaults.
  sigset_t all, before;
  sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &before);
  // As posix_spawn does: our memory, and we wait until the child execs or ends.
  const pid_t pid = ::clone(ChildMain, static_cast<char*>(stack) + kChildStack, CLONE_VM | CLONE_VFORK | SIGCHLD, &child);
  if (pid < 0) error = errno;
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  ::munmap(stack, kChildStack);
  ::close(report[1]);
  int code = 0;
  ssize_t got;
  while ((got = ::read(report[0], &code, sizeof code)) < 0 && errno == EINTR) {
  }
  ::close(report[0]);
  if (pid > 0 && got == static_cast<ssize_t>(sizeof code)) {
    // The child could not become the program; it ended, and is reaped here.
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    error = code;
  }
  errno = savedErrno;
  return error ? -1 : pid;
}

}  // namespace zorv
