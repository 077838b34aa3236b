#include "common/files/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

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
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  int error;
  while ((error = TryLock(fd, mode, kind, false)) != 0) {
    const bool held = error == EWOULDBLOCK || error == EAGAIN || error == EACCES || error == EINTR;
    if (!held || std::chrono::steady_clock::now() >= deadline) {
      ::close(fd);
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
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
