// Start-up of the main program: reads the run's inputs, copies the job's
// data, loads settings and tables, creates folders and runs the job.
#pragma once

#include <string>
#include <vector>

#include "common/program_folder.h"
#include "core/runtime.h"

namespace zorv {

// "<document name> from <user> at <machine>" and its plain twin.
void BuildJobDescription(JobIdentity& job);

// The whole start-up; returns the process exit code. In job mode the job
// runs inside this call, through rt.services.RunJob.
// `executable` is the program as it was started (argv[0]): its name chooses
// the brand.
int StartProgram(Runtime& rt, const std::vector<std::string>& parameters,
               const std::string& executable = "scrivanezorv");

}  // namespace zorv
