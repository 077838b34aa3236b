// A time-stamp authority on loopback: Debian's python3 answers each POST
// with `openssl ts -reply` made with the test TSA certificate.
#pragma once

#include <string>

#include "common/process/process_runner.h"
#include "signing_fixtures.h"
#include "test_support.h"

namespace zorv::test {

class TsaPeer {
 public:
  explicit TsaPeer(const SigningCertificates& certificates);
  const std::string& failure() const { return failure_; }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/tsa"; }
  // Time stamps handed out so far.
  int Count() const;

 private:
  TempFolder dir_;
  ChildProcess process_;
  int port_ = 0;
  std::string failure_;
};

}  // namespace zorv::test
