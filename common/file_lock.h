// RAII advisory locks on files (flock). Linux deletes files that others hold
// open, so every hand-over that relied on Windows sharing modes locks here.
#pragma once

#include <unistd.h>

#include <string>
#include <string_view>

namespace zorv {

class FileLock {
 public:
  enum class Mode { Shared, Exclusive };
  FileLock() = default;
  // Opens (creating when asked) and locks; waits at most `timeoutMs`
  // (negative: without limit). locked() tells whether it succeeded.
  FileLock(const std::string& path, Mode mode, int timeoutMs, bool create = true);
  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&& other) noexcept;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock();

  bool locked() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  void release();

 private:
  int fd_ = -1;
};

// An open file descriptor, closed on scope exit. Wholly in this header: the
// libraries a program loads hold descriptors too and link nothing of common.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
  UniqueFd& operator=(UniqueFd&& o) noexcept {
    if (this != &o) {
      if (fd_ >= 0) ::close(fd_);
      fd_ = o.fd_;
      o.fd_ = -1;
    }
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  int release() { int f = fd_; fd_ = -1; return f; }

 private:
  int fd_ = -1;
};

// Writes all of `data` (retrying short writes); false on error.
bool WriteAll(int fd, std::string_view data);

}  // namespace zorv
