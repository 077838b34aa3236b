// The end of a run: the job's working folders are cleaned.
#pragma once

#include "core/runtime.h"

namespace zorv {

// Empties the job's working folder; the debug copies of the page text records
// stay between the jobs of a port. A job's own folders are removed.
void CleanJobTempFolders(const Process& rt, const JobState& job);
// Closing a job process: clean-up, then a blank status line; the port
// folder's lock is released.
void CloseProgram(const Process& rt, JobState& job);

}  // namespace zorv
