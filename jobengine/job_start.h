// The start of a job once start-up has loaded everything: a scheduled task
// takes its company, user, form and database run from the command line; then
// the head of the spool copy is read and the job pipeline runs.
#pragma once

#include "core/runtime.h"
#include "jobengine/delivery_passes.h"

namespace zorv {

// Reads the head of the spool copy and fills the job's data fields, then runs
// the job pipeline.
void StartJob(Runtime& rt, DeliveryPasses& passes);

// The job of a job process: the scheduled task's start when the command line
// holds one, then StartJob.
void RunJob(Runtime& rt, DeliveryPasses& passes);

}  // namespace zorv
