// The queue CUPS prints to when none is named (lpoptions -d, or the server's
// default).
#pragma once

#include <string>

namespace zorv::print {

// Empty when there is no default queue or no CUPS.
std::string DefaultQueue();

}  // namespace zorv::print
