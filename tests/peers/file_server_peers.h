// Real FTP and HTTP servers on loopback for tests, from Debian's python3:
// pyftpdlib with one user allowed to write, and http.server over a folder.
#pragma once

#include <string>

#include "common/process/process_runner.h"
#include "test_support.h"

namespace zorv::test {

enum class FileServerKind { Ftp, Http };

// FTP: `user` with `password` may write below `root`; HTTP serves `root`
// to anyone (no user); HTTPS serves it over TLS with `cert` and `key`.
class FileServerPeer {
 public:
  FileServerPeer(FileServerKind kind, const std::string& root, const std::string& user = {},
                 const std::string& password = {});
  FileServerPeer(const std::string& root, const std::string& cert, const std::string& key);
  FileServerPeer(const FileServerPeer&) = delete;
  FileServerPeer& operator=(const FileServerPeer&) = delete;
  // Empty when the server listens; else why not.
  const std::string& failure() const { return failure_; }
  int port() const { return port_; }

 private:
  ChildProcess process_;
  int port_ = 0;
  std::string failure_;
};

// An SMS gateway (sms_gateway.py): logs every request and answers with the
// reply the test sets. With a certificate it speaks HTTPS only.
class SmsGatewayPeer {
 public:
  explicit SmsGatewayPeer(const std::string& folder, const std::string& cert = {}, const std::string& key = {});
  SmsGatewayPeer(const SmsGatewayPeer&) = delete;
  SmsGatewayPeer& operator=(const SmsGatewayPeer&) = delete;
  const std::string& failure() const { return failure_; }
  int port() const { return port_; }
  // The answer to the next requests.
  void Reply(const std::string& text, int status = 200) const;
  // Every request so far: "LINE ...", "HEADER ...", "BODY ...", "END" lines.
  std::string Log() const;

 private:
  std::string folder_;
  ChildProcess process_;
  int port_ = 0;
  std::string failure_;
};

}  // namespace zorv::test
