// Per-page database lookups of a form.
#pragma once

#include <string>

#include "core/runtime.h"

namespace zorv {

// The column names of the form's lookup offered as variable names in the
// console's colour-table editor.
void ParseLookupQueryColumns(Runtime& rt, const std::string& formNumber);

}  // namespace zorv
