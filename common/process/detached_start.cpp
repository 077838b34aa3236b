#include "common/process/detached_start.h"

#include <sys/wait.h>

#include <cerrno>
#include <thread>

#include "common/process/process_runner.h"

namespace zorv {

Outcome StartDetached(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string& folder) {
  ProcessRequest request;
  request.Arguments.push_back(program);
  request.Arguments.insert(request.Arguments.end(), arguments.begin(), arguments.end());
  request.WorkingFolder = folder;
  request.CaptureOutput = false;
  request.NewSession = true;
  std::string error;
  ChildProcess child = ChildProcess::Start(request, error);
  if (!child.started()) return Outcome::Failed(error);
  const pid_t pid = child.pid();
  child.Detach();
  // A thread of its own waits for it: the start returns at once and the
  // ended program leaves no zombie behind.
  std::thread([pid] {
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return {};
}

}  // namespace zorv
