#include "platform/portmonitor/job_process_supervision.h"

#include <dirent.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <thread>
#include <vector>

#include "common/files/whole_file.h"

namespace zorv {
namespace {

using Clock = std::chrono::steady_clock;

// How long stopped processes get to end before they are killed.
constexpr std::chrono::seconds kStopGrace{5};

// The parent of a process, from /proc/<pid>/stat ("pid (name) state ppid ...";
// the name may hold blanks and parentheses). A process that ends between the
// file's opening and its reading fails the read (ESRCH): ReadWholeFile gives
// what it read instead of throwing out of the supervision.
pid_t ParentOf(pid_t pid) {
  const std::string stat = ReadWholeFile("/proc/" + std::to_string(pid) + "/stat").value_or("");
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream rest(stat.substr(close + 1));
  std::string state;
  long parent = -1;
  rest >> state >> parent;
  return static_cast<pid_t>(parent);
}

// Our children still in our session: what the job process left behind. A
// process that started a session of its own (the port's resident converter)
// left the job on purpose and outlives it.
std::vector<pid_t> LeftoverChildren() {
  std::vector<pid_t> children;
  DIR* proc = ::opendir("/proc");
  if (!proc) return children;
  const pid_t self = ::getpid();
  const pid_t session = ::getsid(0);
  while (dirent* e = ::readdir(proc)) {
    char* end = nullptr;
    const long pid = std::strtol(e->d_name, &end, 10);
    if (pid <= 0 || *end != '\0') continue;
    if (ParentOf(static_cast<pid_t>(pid)) == self && ::getsid(static_cast<pid_t>(pid)) == session)
      children.push_back(static_cast<pid_t>(pid));
  }
  ::closedir(proc);
  return children;
}

// Reaps every child that has ended.
void ReapEnded() {
  while (true) {
    int status = 0;
    const pid_t got = ::waitpid(-1, &status, WNOHANG);
    if (got > 0 || (got < 0 && errno == EINTR)) continue;
    return;
  }
}

// Stops the processes the job process left behind: its tools, each in a
// process group of its own, came back to us when it ended. Returns once none
// is left.
void StopLeftovers() {
  const auto killAt = Clock::now() + kStopGrace;
  int signal = SIGTERM;
  while (true) {
    ReapEnded();
    const std::vector<pid_t> left = LeftoverChildren();
    if (left.empty()) return;
    if (signal == SIGTERM && Clock::now() >= killAt) signal = SIGKILL;
    for (pid_t child : left) {
      ::kill(-child, signal);
      ::kill(child, signal);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

}  // namespace

JobProcessEnd SuperviseJobProcess(const ProcessRequest& request, std::chrono::milliseconds limit,
                                  StopSignals& signals) {
  JobProcessEnd end;
  ::prctl(PR_SET_CHILD_SUBREAPER, 1);
  ChildProcess child = ChildProcess::Start(request, end.StartError);
  if (!child.started()) return end;
  end.Started = true;
  const auto deadline = Clock::now() + limit;
  while (true) {
    if (auto result = child.TryWait()) {
      end.ExitCode = result->ExitCode;
      end.Signal = result->Signal;
      // A job process that crashed may leave a tool at work in its port.
      StopLeftovers();
      return end;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) {
      end.TimedOut = true;
      break;
    }
    if (signals.WaitForStop(std::min(left, std::chrono::milliseconds(1000)))) {
      end.Stopped = true;
      break;
    }
  }
  child.Stop();
  StopLeftovers();
  return end;
}

}  // namespace zorv
