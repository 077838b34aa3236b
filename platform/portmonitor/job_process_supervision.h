// The port program's watch over its job process. The job process and the
// tools it starts run in process groups of their own; the port program is
// their subreaper, so whatever the job process leaves behind comes back to
// it and is stopped with it. Only a process that started a session of its
// own (the port's resident converter) outlives the job.
#pragma once

#include <chrono>
#include <string>

#include "common/process/process_runner.h"
#include "platform/portmonitor/stop_signals.h"

namespace zorv {

struct JobProcessEnd {
  bool Started = false;
  bool Stopped = false;   // a stop signal ended it
  bool TimedOut = false;  // it ran past the limit
  int ExitCode = -1;      // when it ended by itself
  int Signal = 0;         // when a signal ended it
  std::string StartError;
};

// Starts the job process and waits for it, at most `limit`. On a stop
// signal or at the limit the job process's group is stopped. Whatever the
// job process left behind is stopped too; this returns only when all of
// them have gone.
JobProcessEnd SuperviseJobProcess(const ProcessRequest& request, std::chrono::milliseconds limit,
                                  StopSignals& signals);

}  // namespace zorv
