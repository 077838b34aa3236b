// The job pipeline: identification, conversion, analysis and the passes.
#pragma once

#include "core/runtime.h"
#include "jobengine/delivery_passes.h"

namespace zorv {

// Runs the job whose data lies in the spool copy; `passes` delivers it.
void Button1Click(Runtime& rt, DeliveryPasses& passes);

}  // namespace zorv
