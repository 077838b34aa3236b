// The job's user names the folders it is delivered to. A user name that is
// blank, or too long for a folder name, cannot be delivered to: such a job
// goes to the account the job process runs under (the run-as account, else
// the service account), and the log says so. Nothing is discarded.
#pragma once

#include <string_view>

#include "core/runtime.h"

namespace zorv {

bool IsUsableJobUser(std::string_view user);

// For a job with data (not the console, not a scheduled task): replaces a
// user that cannot be used by the fallback account, logged.
void UseFallbackUserWhenUnusable(Runtime& rt);

}  // namespace zorv
