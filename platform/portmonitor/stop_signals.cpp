#include "platform/portmonitor/stop_signals.h"

#include <cerrno>
#include <ctime>

namespace zorv {
namespace {

sigset_t WatchedSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGCHLD);
  return set;
}

}  // namespace

StopSignals::StopSignals() {
  const sigset_t set = WatchedSignals();
  sigprocmask(SIG_BLOCK, &set, &previous_);
}

StopSignals::~StopSignals() {
  // A stop that comes after the job has ended finds nothing left to stop:
  // it is taken here rather than ending the process on its way out.
  const sigset_t set = WatchedSignals();
  timespec none{};
  siginfo_t info;
  while (sigtimedwait(&set, &info, &none) > 0) {
  }
  sigprocmask(SIG_SETMASK, &previous_, nullptr);
}

bool StopSignals::WaitForStop(std::chrono::milliseconds limit) {
  if (stop_) return true;
  const sigset_t set = WatchedSignals();
  timespec wait{};
  wait.tv_sec = static_cast<time_t>(limit.count() / 1000);
  wait.tv_nsec = static_cast<long>((limit.count() % 1000) * 1000000);
  // Take every signal already pending, then wait once.
  timespec none{};
  siginfo_t info;
  for (int sig; (sig = sigtimedwait(&set, &info, &none)) > 0;)
    if (sig != SIGCHLD) stop_ = true;
  if (stop_) return true;
  int sig = -1;
  do {
    sig = sigtimedwait(&set, &info, &wait);
  } while (sig < 0 && errno == EINTR);
  if (sig > 0 && sig != SIGCHLD) stop_ = true;
  return stop_;
}

}  // namespace zorv
