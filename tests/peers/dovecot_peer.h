// A private IMAP server on loopback (Debian's dovecot-imapd) for the mail
// copy's tests: a passwd-file of users, maildirs in a temporary folder,
// plain IMAP on a free port. Mail goes in by IMAP APPEND with a chosen
// arrival time (python3 imaplib).
#pragma once

#include <string>
#include <vector>

#include "common/process/process_runner.h"
#include "test_support.h"

namespace zorv::test {

struct ImapMail {
  std::string Bytes;   // the RFC 822 message
  std::string Date;    // its INTERNALDATE, "15-Dec-2026 10:00:00 +0000"
};

class DovecotPeer {
 public:
  // Users as "name:password" pairs.
  explicit DovecotPeer(const std::vector<std::pair<std::string, std::string>>& users);
  ~DovecotPeer();
  DovecotPeer(const DovecotPeer&) = delete;
  DovecotPeer& operator=(const DovecotPeer&) = delete;

  const std::string& failure() const { return failure_; }
  int port() const { return port_; }
  std::string Url(const std::string& folder = "INBOX") const;
  // Appends the mails to the user's INBOX; empty on success, else why not.
  std::string Append(const std::string& user, const std::string& password, const std::vector<ImapMail>& mails) const;

 private:
  TempFolder dir_;
  ChildProcess process_;
  int port_ = 0;
  std::string failure_;
};

}  // namespace zorv::test
