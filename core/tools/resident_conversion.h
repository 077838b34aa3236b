// Ghostscript runs through the port's resident converter
// (platform/gsresident): the job hands over the same arguments a started gs
// gets, under the same limits, and the answer is judged like a gs process's.
// Each port's converter has a folder beside the port folders
// (names::ResidentConverters), which the end of a job leaves alone; a job
// folder of its own (no port) starts gs as before.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/process/process_runner.h"
#include "core/tools/converter_limits.h"
#include "core/runtime.h"

namespace zorv {

// What the job's converter run came to, in the form a started gs gives; or
// nullopt when the resident converter did not take it (`why` says why, and
// `expected` tells a shape it leaves to gs from a converter that failed):
// the caller then starts gs.
// With `textOptions` (ConversionRequest::TextOptions) the converter reads
// the output's text as well: `textPages` gets what it read.
std::optional<ProcessResult> ConvertWithResidentConverter(const Process& rt, const JobState& job,
                                                          const std::vector<std::string>& args,
                                                          const std::string& workingFolder,
                                                          const ConverterLimits& limits, std::string& why,
                                                          bool& expected,
                                                          const std::vector<std::string>& textOptions = {},
                                                          std::optional<std::vector<std::string>>* textPages = nullptr);

// True when the job's port has a converter running.
bool ResidentConverterRunning(const JobState& job);

// After a run that found no converter (`why` kStartedForLater): starts the
// port's converter for the next jobs, with an interpreter for these
// arguments; false with the reason when it cannot.
bool StartResidentConverterForNextJobs(const Process& rt, const JobState& job, const std::vector<std::string>& args,
                                       const std::string& workingFolder, const ConverterLimits& limits,
                                       std::string& why);

// A job process holds those starts until its job is done: a converter's
// start-up beside the job's own work slows that work down, and the job is
// what its user waits for. Holding begins anew at each call.
void HoldConverterStartsUntilJobEnd();
// Starts what was held, and holds no more; the reasons of the starts that failed.
std::vector<std::string> StartHeldConverters();

// The folder of the port's resident converter; empty when the job has no port.
std::string ResidentConverterFolder(const JobState& job);

}  // namespace zorv
