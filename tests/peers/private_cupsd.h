// A private CUPS scheduler for tests: its own configuration, spool and socket
// in a temporary folder, a loopback port, a capture backend that keeps every
// job's bytes as <capture folder>/job<id>.bin, and any backends a test adds.
// Needs root (as CI runs).
#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

#include "test_support.h"

namespace zorv::test {

class PrivateCupsd {
 public:
  // `backends` maps a backend name to the program to run for it (installed
  // owned by root, mode 0700: it runs as root); `environment` reaches every
  // backend.
  explicit PrivateCupsd(const std::map<std::string, std::string>& backends = {},
                        const std::map<std::string, std::string>& environment = {});
  ~PrivateCupsd();
  PrivateCupsd(const PrivateCupsd&) = delete;
  PrivateCupsd& operator=(const PrivateCupsd&) = delete;

  // Empty when the scheduler is running; else why it is not.
  const std::string& failure() const { return failure_; }
  // The CUPS_SERVER value for clients.
  const std::string& socket() const { return socket_; }
  // Adds a raw queue printing to the capture backend.
  bool AddCaptureQueue(const std::string& name);
  // The bytes and title of job `id`, waiting up to ten seconds for the job.
  bool WaitForJob(int id, std::string& bytes, std::string& title);
  // Runs a CUPS client command line against this scheduler; its exit status.
  int RunShell(const std::string& command) const;
  // Waits until no job is pending or processing.
  bool WaitIdle(int timeoutMs) const;

 private:
  bool Run(const std::vector<std::string>& argv);

  TempFolder dir_;
  std::string socket_;
  pid_t pid_ = -1;
  std::string failure_;
};

}  // namespace zorv::test
