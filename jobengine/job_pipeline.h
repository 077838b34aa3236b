// The job pipeline: identification, conversion, analysis and the passes.
#pragma once

#include "core/runtime.h"
#include "jobengine/delivery_passes.h"

namespace zorv {

// Runs the job whose data lies in the spool copy; `passes` delivers it. Each
// stage and each pass runs inside the stage guard (core/stage_guard.h): a
// stage that fails is logged with row 84; a failure while the document is
// prepared leaves nothing to deliver, a failing pass leaves the other passes
// to run, and the job always comes to its end.
void RunJobPipeline(Runtime& rt, DeliveryPasses& passes);

// Runs each pass of `passes` that this job's command lists want, in their
// order. True when any pass took a record.
bool RunDeliveryPasses(Runtime& rt, DeliveryPasses& passes);

}  // namespace zorv
