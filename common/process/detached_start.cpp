#include "common/process/detached_start.h"

#include <sys/wait.h>

#include <cerrno>
#include <thread>

#include "common/process/process_runner.h"

namespace zorv {

bool StartDetached(const std::string& program, const std::vector<std::string>& arguments, const std::string& folder,
                   std::string& error) {
  ProcessRequest request;
  request.Arguments.push_back(program);
  request.Arguments.insert(request.Arguments.end(), arguments.begin(), arguments.end());
  request.WorkingFolder = folder;
  request.CaptureOutput = false;
  request.NewSession = true;
  ChildProcess child = ChildProcess::Start(request, error);
  if (!child.started()) return false;
  const pid_t pid = child.pid();
  child.Detach();
  // A thread of its own waits for it: the start returns at once and the
  // ended program leaves no zombie behind.
  std::thread([pid] {
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}

}  // namespace zorv
