#include "console/admin_commands.h"

#include "common/process_runner.h"
#include "common/text_helpers.h"

namespace zorv {

AdminCommandRun RunAdminCommand(const std::vector<std::string>& argv) {
  ProcessRequest request;
  request.Arguments = argv;
  request.Timeout = std::chrono::seconds(60);
  const ProcessResult r = RunProcess(request);
  AdminCommandRun run;
  run.Output = r.Output;
  run.Succeeded = r.Started && !r.TimedOut && r.ExitCode == 0;
  if (run.Succeeded) return run;
  std::string command;
  for (const std::string& a : argv) command += (command.empty() ? "" : " ") + a;
  if (!r.Started) run.Failure = command + ": " + r.StartError;
  else if (r.TimedOut) run.Failure = command + ": no answer";
  else run.Failure = command + ": " + Trim(r.Errors.empty() ? r.Output : r.Errors);
  return run;
}

}  // namespace zorv
