// The error row (84) of a signing step: the owner, the form and language,
// what failed, the job title and port, "Failed".
#pragma once

#include <string>

#include "common/outcome.h"
#include "core/runtime.h"

namespace zorv {

// Writes the row and returns the failed outcome with `info` as its reason.
Outcome WriteSigningErrorRow(const Process& rt, JobState& job, const std::string& info);

}  // namespace zorv
