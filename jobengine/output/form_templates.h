// Form template selection for a job, and the copy of one template onto
// another number.
#pragma once

#include <string>

#include "core/runtime.h"

namespace zorv {

// Makes form `formNumber` (1-99) in `language` current; `caller` is logged.
// Reading the template a job read last only re-evaluates its recipients.
void ReadForm(Runtime& rt, int formNumber, const std::string& language, int caller);
// Copies the settings files and the colour table of form `source` to form
// `target` (both two digits, "01"-"99"); failed copies are skipped.
void CopyFormSettings(const Process& rt, const std::string& source, const std::string& target);

// The `<data root><data set>` folder of the form files.
std::string FormFolder(const Process& rt);

}  // namespace zorv
