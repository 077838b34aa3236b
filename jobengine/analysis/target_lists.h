// The archive, print and reduced-print lists, built from the form runs of
// FormSwitchList with the targets configured in each run's form.
#pragma once

#include "core/runtime.h"

namespace zorv {

void BuildArchiveCommandList(Runtime& rt);
// Also adds the e-mail copies of printed pages to EmailCommandList.
void BuildPrintCommandList(Runtime& rt);
void BuildReducedPrintCommandList(Runtime& rt);

}  // namespace zorv
