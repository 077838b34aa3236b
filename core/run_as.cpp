#include "core/run_as.h"

namespace zorv {

// The account switch comes with the job pipeline's run-as handling; until then
// the job runs under the account that started it.
void ImpersonateSetupUser(Runtime&) {}
void RevertImpersonation(Runtime&) {}

}  // namespace zorv
