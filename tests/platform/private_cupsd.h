// A private CUPS scheduler for tests: its own configuration, spool and
// socket in a temporary folder, a loopback port, and a capture backend that
// keeps every job's bytes as <capture folder>/job<id>.bin.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "test_support.h"

namespace zorv::test {

class PrivateCupsd {
 public:
  PrivateCupsd();
  ~PrivateCupsd();
  PrivateCupsd(const PrivateCupsd&) = delete;
  PrivateCupsd& operator=(const PrivateCupsd&) = delete;

  // Empty when the scheduler is running; else why it is not.
  const std::string& failure() const { return failure_; }
  const std::string& socket() const { return socket_; }
  // Adds a raw queue printing to the capture backend.
  bool AddCaptureQueue(const std::string& name);
  // The bytes and title of job `id`, waiting up to ten seconds for the job.
  bool WaitForJob(int id, std::string& bytes, std::string& title);

 private:
  bool Run(const std::vector<std::string>& argv);

  TempFolder dir_;
  std::string socket_;
  pid_t pid_ = -1;
  std::string failure_;
};

}  // namespace zorv::test
