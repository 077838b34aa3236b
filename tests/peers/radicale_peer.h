// A private CardDAV server on loopback (Debian's radicale) for the contact
// copy's tests: plain htpasswd users, address books made in its storage
// folder before it starts.
#pragma once

#include <string>
#include <vector>

#include "common/process/process_runner.h"
#include "test_support.h"

namespace zorv::test {

struct RadicaleBook {
  std::string User, Name, DisplayName;
  std::vector<std::string> Cards;  // vCard texts
};

class RadicalePeer {
 public:
  RadicalePeer(const std::vector<std::pair<std::string, std::string>>& users, const std::vector<RadicaleBook>& books);
  ~RadicalePeer();
  RadicalePeer(const RadicalePeer&) = delete;
  RadicalePeer& operator=(const RadicalePeer&) = delete;

  const std::string& failure() const { return failure_; }
  // The user's address-book home.
  std::string Home(const std::string& user) const;

 private:
  TempFolder dir_;
  ChildProcess process_;
  int port_ = 0;
  std::string failure_;
};

}  // namespace zorv::test
