// Per-page database lookups of a form.
#pragma once

#include <string>

#include "core/runtime.h"

namespace zorv {

// The lookup of `slot` (0 the ERP query, 1 the form's own query) for the
// page that ends, its columns classified as commands or stored as values.
void ProcessSql(Runtime& rt, int page, int slot);

}  // namespace zorv
