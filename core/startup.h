// Start-up of the main program: reads the run's inputs, copies the job's
// data, loads settings and tables, creates folders and runs the job.
#pragma once

#include <string>
#include <vector>

#include "core/runtime.h"

namespace zorv {

// The program folder: SCRIVANEZORV_HOME when set, else the executable's folder.
std::string ProgramFolder();

// The job's working folders for a port (or, without a port, the job's own
// folders named after its GUID).
void SetPortTempFolders(Runtime& rt);

// Copies the job's data file to the spool copy; on failure logs and writes
// the explanation text as the job's data. False when neither worked.
bool CopySpoolFile(Runtime& rt, const std::string& dataFile);

// "<document name> from <user> at <machine>" and its plain twin.
void BuildJobDescription(JobIdentity& job);

// The whole start-up; returns the process exit code. In job mode the job
// runs inside this call.
int FormCreate(Runtime& rt, const std::vector<std::string>& parameters);

}  // namespace zorv
