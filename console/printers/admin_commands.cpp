#include "console/printers/admin_commands.h"

#include "common/process/process_runner.h"
#include "common/text/text_helpers.h"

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
  if (!r.Started) run.Cause = r.StartError;
  else if (r.TimedOut) run.Cause = argv.empty() ? "no answer" : argv[0] + ": no answer";
  else {
    // The last line says why; lines before it are warnings ("Raw queues are
    // deprecated").
    std::string said = Trim(r.Errors.empty() ? r.Output : r.Errors);
    const std::size_t lineBreak = said.find_last_of('\n');
    run.Cause = lineBreak == std::string::npos ? said : Trim(said.substr(lineBreak + 1));
  }
  if (run.Cause.empty()) run.Cause = (argv.empty() ? "" : argv[0] + ": ") + "exit status " + std::to_string(r.ExitCode);
  run.Failure = command + ": " + run.Cause;
  return run;
}

}  // namespace zorv
