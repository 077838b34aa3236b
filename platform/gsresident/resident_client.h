// The job process's side of the resident converter: the conversion is handed
// to the port's converter, which is started when none runs. When the
// converter cannot take the job (it does not start, it declines the
// arguments, it goes away before it answers) the caller runs a Ghostscript
// process as before; `reason` says why, for the job log.
//
// A job that finds no converter running need not wait for one: with
// StartForLater it gets nullopt at once (reason kStartedForLater), converts
// in a Ghostscript process of its own, which is sooner than a converter that
// has yet to start its interpreter, and then calls StartForNextJobs: the
// converter starts an interpreter with this job's switches beside the rest
// of the job, not beside its conversion.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/gsresident/resident_protocol.h"
#include "platform/gsresident/resident_setup.h"

namespace zorv::gsresident {

struct ResidentConverter {
  ServerSetup Setup;
  std::string Program;  // the converter program (zorvconverter)
  bool StartForLater = false;
};

// Why a job that found no converter converted on its own (StartForLater).
inline constexpr const char* kStartedForLater = "none was running; one starts for the next jobs";

// The converter's reply (never Declined or Restart), or nullopt with the reason.
std::optional<ConversionReply> ConvertWithResident(const ResidentConverter& converter, ConversionRequest request,
                                                   std::string& reason);

// True when a converter runs in `folder`: its socket is there and its lock
// is held (one that was killed leaves its socket, not its lock).
bool ConverterRunningIn(const std::string& folder);

// Starts the converter for the jobs after this one, with an interpreter
// started for `request`'s switches; false, with the reason, when it cannot.
bool StartForNextJobs(const ResidentConverter& converter, const ConversionRequest& request, std::string& reason);

}  // namespace zorv::gsresident
