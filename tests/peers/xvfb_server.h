// A private X server (Xvfb) for tests of desktop windows: its own display
// number, no TCP, ended with the object.
#pragma once

#include <string>

#include "common/process/process_runner.h"

namespace zorv::test {

class XvfbServer {
 public:
  XvfbServer();
  ~XvfbServer();
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  // Empty when the server takes connections; else why it does not.
  const std::string& failure() const { return failure_; }
  // The DISPLAY value for its clients (":<n>").
  const std::string& display() const { return display_; }

 private:
  ChildProcess server_;
  std::string display_, failure_;
};

}  // namespace zorv::test
