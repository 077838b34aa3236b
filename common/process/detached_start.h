// Starting a program that runs on by itself: a session of its own, none of
// our descriptors, no wait. The console starts the client viewer, a setup
// and the remote-support program this way.
#pragma once

#include <string>
#include <vector>

#include "common/outcome.h"

namespace zorv {

// Starts `program` with `arguments` in `folder` ("": ours). Failed, with the
// reason, when it could not be started. The program is reaped
// when it ends, so no finished start lingers while this process runs.
Outcome StartDetached(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string& folder);

}  // namespace zorv
