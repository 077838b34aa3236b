// The job process's exit status for a job that may run later: something it
// needs was not to be had now (its port folder stayed busy, a converter could
// not be started), not a fault of its data, user or settings. The port
// program asks CUPS to try it again.
#pragma once

namespace zorv {

inline constexpr int JobProcessRetry = 75;

}  // namespace zorv
