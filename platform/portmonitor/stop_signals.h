// The signals that end a port program's job: SIGTERM from the scheduler when
// the job is cancelled or held, SIGINT by hand. They are held back, with
// SIGCHLD, while a StopSignals lives, and taken only at its waits, so that
// none is missed between two looks and the job process is always stopped
// before the port program ends.
#pragma once

#include <signal.h>

#include <chrono>

namespace zorv {

class StopSignals {
 public:
  StopSignals();
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // Waits up to `limit` for a signal (a child's end wakes it too); true once
  // a stop was asked for, from then on without waiting.
  bool WaitForStop(std::chrono::milliseconds limit);
  bool stopRequested() const { return stop_; }

 private:
  sigset_t previous_;
  bool stop_ = false;
};

}  // namespace zorv
