#include "lpdserver/lpd_stream.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zorv::lpd {

LpdStream::LpdStream(UniqueFd fd, std::chrono::milliseconds idleTimeout, std::chrono::milliseconds connectionTimeout)
    : fd_(std::move(fd)), idle_(idleTimeout), deadline_(std::chrono::steady_clock::now() + connectionTimeout) {}

void LpdStream::Wait(short events) {
  using namespace std::chrono;
  while (true) {
    const auto left = duration_cast<milliseconds>(deadline_ - steady_clock::now());
    if (left.count() <= 0) throw LpdConnectionError("Connection time limit reached");
    const bool deadlineFirst = left < idle_;
    pollfd p{fd_.get(), events, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(std::min(left, idle_).count()));
    if (ready > 0) return;
    if (ready < 0 && errno == EINTR) continue;
    const char* what = events == POLLOUT ? "Write" : "Read";
    if (ready < 0) throw LpdConnectionError(std::string(what) + " failed: " + std::strerror(errno));
    if (!deadlineFirst) throw LpdConnectionError(std::string(what) + " timed out");
  }
}

void LpdStream::Fill() {
  Wait(POLLIN);
  ssize_t n;
  do n = ::recv(fd_.get(), buffer_, sizeof buffer_, 0);
  while (n < 0 && errno == EINTR);
  if (n == 0) throw LpdConnectionError("Connection closed gracefully");
  if (n < 0) throw LpdConnectionError(std::string("Read failed: ") + std::strerror(errno));
  begin_ = 0;
  end_ = static_cast<std::size_t>(n);
}

std::uint64_t LpdStream::ReadUntil(char terminator, std::uint64_t limit, const LpdByteSink& sink) {
  std::uint64_t total = 0;
  while (true) {
    if (begin_ == end_) Fill();
    const char* start = buffer_ + begin_;
    const void* hit = std::memchr(start, terminator, end_ - begin_);
    const std::size_t take = hit ? static_cast<const char*>(hit) - start : end_ - begin_;
    if (take > limit - total) throw LpdLimitError("Size limit exceeded");
    if (take && !sink(start, take)) throw LpdConnectionError("Could not keep the received bytes");
    total += take;
    begin_ += take;
    if (hit) {
      ++begin_;
      return total;
    }
  }
}

std::string LpdStream::ReadLine(char terminator, std::size_t limit) {
  std::string line;
  ReadUntil(terminator, limit, [&](const char* p, std::size_t n) {
    line.append(p, n);
    return true;
  });
  return line;
}

void LpdStream::ReadExact(std::uint64_t count, const LpdByteSink& sink) {
  while (count > 0) {
    if (begin_ == end_) Fill();
    const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(count, end_ - begin_));
    if (!sink(buffer_ + begin_, take)) throw LpdConnectionError("Could not keep the received bytes");
    begin_ += take;
    count -= take;
  }
}

void LpdStream::Send(std::string_view bytes) {
  while (!bytes.empty()) {
    // A peer that stops reading is as stalled as one that stops sending.
    Wait(POLLOUT);
    ssize_t n = ::send(fd_.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    if (n <= 0) throw LpdConnectionError(std::string("Write failed: ") + std::strerror(errno));
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace zorv::lpd
