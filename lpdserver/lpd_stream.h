// Reading an LPD peer: lines with a settable terminator and counted reads,
// each bounded in size and waiting at most the idle time for the next bytes,
// all of it within one deadline for the whole connection. A closed, failed,
// stalled or too slow peer raises LpdConnectionError.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "common/files/file_lock.h"

namespace zorv::lpd {

struct LpdConnectionError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// More bytes than the limit allows; the connection answers it with a
// non-zero octet before it closes.
struct LpdLimitError : LpdConnectionError {
  using LpdConnectionError::LpdConnectionError;
};

// Takes the bytes read; false stops the read with an error.
using LpdByteSink = std::function<bool(const char*, std::size_t)>;

class LpdStream {
 public:
  // Owns `fd`; the connection may last `connectionTimeout` from now.
  LpdStream(UniqueFd fd, std::chrono::milliseconds idleTimeout,
            std::chrono::milliseconds connectionTimeout = std::chrono::hours(24));

  // The bytes up to `terminator` (not kept); more than `limit` bytes before
  // it raise LpdLimitError.
  std::string ReadLine(char terminator, std::size_t limit);
  // Bytes up to `terminator` (not kept) handed to `sink`; at most `limit`.
  std::uint64_t ReadUntil(char terminator, std::uint64_t limit, const LpdByteSink& sink);
  // Exactly `count` bytes handed to `sink`.
  void ReadExact(std::uint64_t count, const LpdByteSink& sink);
  void Send(std::string_view bytes);
  void SendAck() { Send(std::string_view("\0", 1)); }
  int fd() const { return fd_.get(); }

 private:
  // Refills the buffer; raises on close, error, idle timeout or deadline.
  void Fill();
  // Waits for `events` on the socket at most the idle time and never past
  // the deadline; raises when neither came.
  void Wait(short events);

  UniqueFd fd_;
  std::chrono::milliseconds idle_;
  std::chrono::steady_clock::time_point deadline_;
  char buffer_[16384];
  std::size_t begin_ = 0, end_ = 0;
};

}  // namespace zorv::lpd
