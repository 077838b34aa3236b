// A scripted LPD client for tests: connects to loopback, sends bytes as
// RFC 1179 clients do (or as broken ones do) and reads the answers.
#pragma once

#include <string>

namespace zorv::test {

class LpdTestClient {
 public:
  // Connects from `source`, a loopback address (127.0.0.x).
  explicit LpdTestClient(int port, const std::string& source = "127.0.0.1");
  ~LpdTestClient();
  LpdTestClient(const LpdTestClient&) = delete;
  LpdTestClient& operator=(const LpdTestClient&) = delete;

  bool connected() const { return fd_ >= 0; }
  bool Send(const std::string& bytes);
  // Up to `count` bytes, waiting at most `timeoutMs` for each; fewer when
  // the server closed.
  std::string Read(std::size_t count, int timeoutMs = 5000);
  // Everything until the server closes (or the time runs out).
  std::string ReadToClose(int timeoutMs = 5000);
  // True when the server closed the connection within `timeoutMs`.
  bool ClosedWithin(int timeoutMs);
  void CloseWrite();

 private:
  int fd_ = -1;
};

// A whole job the way the CUPS lpd backend sends it: the answers the
// server gave, one character each ('0' for a zero octet, 'X' for another
// octet, '-' when none came).
std::string SendLpdJob(int port, const std::string& queue, const std::string& control, const std::string& data,
                       const std::string& source = "127.0.0.1");

}  // namespace zorv::test
