// The LPD/LPR print server as a whole: settings, account table, log and
// listener, with one queue per account whose jobs go to the job handler.
#pragma once

#include <memory>
#include <ostream>
#include <string>

#include "lpdserver/lpd_accounts.h"
#include "lpdserver/lpd_listener.h"
#include "lpdserver/lpd_log.h"
#include "lpdserver/lpd_settings.h"

namespace zorv::lpd {

class LpdServer {
 public:
  // `programFolder`: where the settings, the account table and zorvtemp lie.
  LpdServer(std::ostream* journal, std::string programFolder);
  ~LpdServer();

  // Reads the settings, builds the queues and starts listening.
  Outcome Start();
  void Stop();
  // One queue per account row (the table is read again); with no rows the
  // single queue "scrivane", whose jobs find no account.
  void RebuildLpdQueues();

  int Port() const { return listener_ ? listener_->Port() : 0; }
  LpdLog& Log() { return log_; }
  LpdAccountTable& Accounts() { return accounts_; }
  const LpdServerSettings& Settings() const { return settings_; }

 private:
  std::string programFolder_;
  std::string tempFolder_;
  LpdLog log_;
  LpdAccountTable accounts_;
  LpdServerSettings settings_;
  std::unique_ptr<LpdListener> listener_;  // last: its threads use the rest
};

}  // namespace zorv::lpd
