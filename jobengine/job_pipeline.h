// The job pipeline: identification, conversion, analysis and the passes.
#pragma once

#include "core/runtime.h"

namespace zorv {

// Runs the job whose data lies in the spool copy.
void Button1Click(Runtime& rt);

}  // namespace zorv
