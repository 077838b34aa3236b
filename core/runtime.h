// A program that runs a job: the process value and the one job it runs.
// Code that needs only one of them takes that one (`const Process&`, a
// `JobState&`); the pipeline, start-up and the programs' wiring hold both.
#pragma once

#include "core/job/job_state.h"
#include "core/process.h"

namespace zorv {

struct Runtime : Process {
  JobState job;

  Runtime() { log.Job = &job; }
  // The log points at this runtime's job.
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;
};

}  // namespace zorv
