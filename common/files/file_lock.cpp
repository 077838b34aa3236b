#include "common/files/file_lock.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

namespace zorv {

namespace {

// One attempt at the lock: 0, or the errno of the failure.
int TryLock(int fd, FileLock::Mode mode, FileLock::Kind kind, bool wait) {
  if (kind == FileLock::Kind::Flock) {
    const int op = mode == FileLock::Mode::Exclusive ? LOCK_EX : LOCK_SH;
    return ::flock(fd, wait ? op : op | LOCK_NB) == 0 ? 0 : errno;
  }
  struct flock range{};
  range.l_type = mode == FileLock::Mode::Exclusive ? F_WRLCK : F_RDLCK;
  range.l_whence = SEEK_SET;  // from 0 to the end, however long the file grows
  return ::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &range) == 0 ? 0 : errno;
}

bool Held(int error) { return error == EWOULDBLOCK || error == EAGAIN || error == EACCES || error == EINTR; }

// A timed wait sleeps in the kernel until the holder lets go: a waiting job
// takes the lock the moment it is free, where polling took it up to a pause
// later and woke the process at every pause (each wake a trip to the
// hypervisor on a virtual machine). A timer signal to the waiting thread
// ends the wait at its deadline. The handler does nothing; installed
// without SA_RESTART, the signal only interrupts the wait. -1 when it
// cannot be installed.
int WaitEndSignal() {
  static const int number = [] {
    const int n = SIGRTMIN + 5;
    struct sigaction action {};
    action.sa_handler = [](int) {};
    sigemptyset(&action.sa_mask);
    return ::sigaction(n, &action, nullptr) == 0 ? n : -1;
  }();
  return number;
}

// Signals the calling thread at `deadline` and every 10 ms after it: a
// signal that came just before the wait began would be lost, and the wait
// would go on. The signal is let through to the thread meanwhile.
class WaitTimer {
 public:
  explicit WaitTimer(std::chrono::steady_clock::time_point deadline) {
    const int number = WaitEndSignal();
    if (number < 0) return;
    sigevent event{};
    event.sigev_notify = SIGEV_THREAD_ID;
    event.sigev_signo = number;
    event._sigev_un._tid = static_cast<pid_t>(::gettid());
    if (::timer_create(CLOCK_MONOTONIC, &event, &timer_) != 0) return;
    created_ = true;
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, number);
    masked_ = ::pthread_sigmask(SIG_UNBLOCK, &only, &previous_) == 0;
    using namespace std::chrono;
    const auto left = std::max(duration_cast<nanoseconds>(deadline - steady_clock::now()), nanoseconds(1));
    itimerspec when{};
    when.it_value.tv_sec = static_cast<time_t>(left.count() / 1000000000);
    when.it_value.tv_nsec = static_cast<long>(left.count() % 1000000000);
    when.it_interval.tv_nsec = 10 * 1000 * 1000;
    armed_ = masked_ && ::timer_settime(timer_, 0, &when, nullptr) == 0;
  }
  ~WaitTimer() {
    if (created_) ::timer_delete(timer_);
    if (masked_) ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  }
  WaitTimer(const WaitTimer&) = delete;
  WaitTimer& operator=(const WaitTimer&) = delete;

  bool armed() const { return armed_; }

 private:
  timer_t timer_{};
  sigset_t previous_{};
  bool created_ = false;
  bool masked_ = false;
  bool armed_ = false;
};

}  // namespace

FileLock::FileLock(const std::string& path, Mode mode, int timeoutMs, bool create, Kind kind) : kind_(kind) {
  // A range lock's file is only ever a plain file: not a link to elsewhere,
  // nor a pipe or device whose opening does something.
  const int only = kind == Kind::Range ? O_NOFOLLOW | O_NONBLOCK : 0;
  int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | only | (create ? O_CREAT : 0), 0664);
  // A read-only open serves an flock (a folder) and a shared range lock.
  if (fd < 0 && (kind == Kind::Flock || mode == Mode::Shared)) fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | only);
  if (fd < 0) return;
  struct stat st;
  if (kind == Kind::Range && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
    ::close(fd);
    return;
  }
  if (timeoutMs < 0) {
    int error;
    while ((error = TryLock(fd, mode, kind, true)) != 0) {
      if (error != EINTR) {
        ::close(fd);
        return;
      }
    }
    fd_ = fd;
    return;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  int error = TryLock(fd, mode, kind, false);
  if (error != 0 && Held(error) && timeoutMs > 0) {
    const WaitTimer timer(deadline);
    if (timer.armed()) {
      // Only the deadline's signal ends the wait; any other goes back to it.
      while ((error = TryLock(fd, mode, kind, true)) == EINTR && std::chrono::steady_clock::now() < deadline) {
      }
    } else {
      while ((error = TryLock(fd, mode, kind, false)) != 0 && Held(error) &&
             std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  if (error != 0) {
    ::close(fd);
    return;
  }
  fd_ = fd;
}

FileLock::FileLock(FileLock&& other) noexcept : fd_(other.fd_), kind_(other.kind_) { other.fd_ = -1; }

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    release();
    fd_ = other.fd_;
    kind_ = other.kind_;
    other.fd_ = -1;
  }
  return *this;
}

FileLock::~FileLock() { release(); }

void FileLock::release() {
  if (fd_ >= 0) {
    // Unlocked before the close: a child forked meanwhile may still hold a
    // copy of the descriptor, which would keep the lock.
    if (kind_ == Kind::Flock) {
      ::flock(fd_, LOCK_UN);
    } else {
      struct flock range{};
      range.l_type = F_UNLCK;
      range.l_whence = SEEK_SET;
      ::fcntl(fd_, F_OFD_SETLK, &range);
    }
    ::close(fd_);
    fd_ = -1;
  }
}

bool WriteAll(int fd, std::string_view data) {
  const char* p = data.data();
  std::size_t left = data.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace zorv
