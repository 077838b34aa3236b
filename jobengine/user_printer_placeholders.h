// User-printer placeholders: "[Print to User printer #n]" in the printer
// selections of the loaded form resolved for the job's user.
#pragma once

#include "core/runtime.h"

namespace zorv {

// Run before each form run entry is turned into print records.
void ResolveUserPrinterPlaceholders(Runtime& rt);

}  // namespace zorv
