// Real FTP and HTTP servers on loopback for tests, from Debian's python3:
// pyftpdlib with one user allowed to write, and http.server over a folder.
#pragma once

#include <string>

#include "common/process_runner.h"
#include "test_support.h"

namespace zorv::test {

class FtpPeer {
 public:
  FtpPeer(const std::string& root, const std::string& user, const std::string& password);
  FtpPeer(const FtpPeer&) = delete;
  FtpPeer& operator=(const FtpPeer&) = delete;
  // Empty when the server listens; else why not.
  const std::string& failure() const { return failure_; }
  int port() const { return port_; }

 private:
  ChildProcess process_;
  int port_ = 0;
  std::string failure_;
};

class HttpPeer {
 public:
  explicit HttpPeer(const std::string& root);
  HttpPeer(const HttpPeer&) = delete;
  HttpPeer& operator=(const HttpPeer&) = delete;
  const std::string& failure() const { return failure_; }
  int port() const { return port_; }

 private:
  ChildProcess process_;
  int port_ = 0;
  std::string failure_;
};

}  // namespace zorv::test
