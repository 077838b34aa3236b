// Running a job under the run-as account instead of the account that started it.
#pragma once

#include "core/runtime.h"

namespace zorv {

// Switches to the run-as account when one is set (a job never runs as root).
void ImpersonateSetupUser(Runtime& rt);
// Back to the process's own account.
void RevertImpersonation(Runtime& rt);

}  // namespace zorv
