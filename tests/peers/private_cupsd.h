// A private cupsd on loopback with its own configuration, spool and backend
// folders, for tests that print through real CUPS. Needs root (as CI runs).
#pragma once

#include <sys/types.h>

#include <map>
#include <string>

namespace zorv::test {

class PrivateCupsd {
 public:
  // `backends` maps a backend name to the program to run for it;
  // `environment` is passed to every backend.
  PrivateCupsd(const std::string& root, const std::map<std::string, std::string>& backends,
               const std::map<std::string, std::string>& environment);
  ~PrivateCupsd();
  PrivateCupsd(const PrivateCupsd&) = delete;
  PrivateCupsd& operator=(const PrivateCupsd&) = delete;

  bool running() const { return pid_ > 0; }
  // The CUPS_SERVER value for clients.
  const std::string& server() const { return socket_; }
  // Runs a CUPS client command against this server; returns its exit status.
  int run(const std::string& command) const;
  // Waits until no job is pending or processing (bounded).
  bool waitIdle(int timeoutMs) const;

 private:
  std::string root_;
  std::string socket_;
  pid_t pid_ = -1;
};

}  // namespace zorv::test
