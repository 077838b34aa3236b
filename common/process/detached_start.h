// Starting a program that runs on by itself: a session of its own, none of
// our descriptors, no wait. The console starts the client viewer, a setup
// and the remote-support program this way.
#pragma once

#include <string>
#include <vector>

namespace zorv {

// Starts `program` with `arguments` in `folder` ("": ours). False with the
// reason in `error` when it could not be started. The program is reaped
// when it ends, so no finished start lingers while this process runs.
bool StartDetached(const std::string& program, const std::vector<std::string>& arguments, const std::string& folder,
                   std::string& error);

}  // namespace zorv
