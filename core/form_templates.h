// Form template selection for a job.
#pragma once

#include <string>

#include "core/runtime.h"

namespace zorv {

// Makes form `formNumber` (1-99) in `language` current; `caller` is logged.
void ReadForm(Runtime& rt, int formNumber, const std::string& language, int caller);
void CopyFormSettings(Runtime& rt, const std::string& source, const std::string& target);

}  // namespace zorv
