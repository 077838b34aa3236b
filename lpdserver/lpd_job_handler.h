// What happens to a job received on an account's queue: the account's
// checks, then printing with its routing fields, encrypted forwarding, or
// restoring a job forwarded to it.
#pragma once

#include <string>

#include "lpdserver/lpd_accounts.h"
#include "lpdserver/lpd_control_data.h"
#include "lpdserver/lpd_log.h"

namespace zorv::lpd {

struct LpdJobContext {
  LpdAccountTable& Accounts;
  LpdLog& Log;
  std::string ProgramFolder;
  std::string TempFolder;  // work folders of forwarding
};

void HandleLpdJob(const LpdJobContext& context, LpdControlData job);

}  // namespace zorv::lpd
