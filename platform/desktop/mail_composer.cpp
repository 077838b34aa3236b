#include "platform/desktop/mail_composer.h"

#include <thread>

#include "common/process/process_runner.h"
#include "common/text/text_helpers.h"

namespace zorv {

std::string ComposeInMailProgram(const MailDraft& draft, std::chrono::milliseconds wait) {
  ProcessRequest request;
  request.Arguments = {"xdg-email"};
  for (std::string& arg : ComposeMailArguments(draft)) request.Arguments.push_back(std::move(arg));
  // Its own session: the mail program it starts outlives the wait, and
  // must not be stopped with it.
  request.NewSession = true;
  request.OutputLimit = 64 * 1024;
  std::string error;
  ChildProcess child = ChildProcess::Start(request, error);
  if (!child.started()) return "xdg-email cannot be started: " + error;
  const auto deadline = std::chrono::steady_clock::now() + wait;
  while (std::chrono::steady_clock::now() < deadline) {
    if (std::optional<ProcessResult> done = child.TryWait()) {
      if (done->ExitCode == 0) return {};
      // Its last line says why; the lines before list the programs it tried.
      std::string why = Trim(done->Errors);
      if (const std::size_t line = why.rfind('\n'); line != std::string::npos) why = Trim(why.substr(line + 1));
      if (done->Signal != 0) return "xdg-email ended by signal " + std::to_string(done->Signal);
      return "xdg-email: exit " + std::to_string(done->ExitCode) + (why.empty() ? "" : ": " + why);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  child.Detach();
  return {};
}

std::string DefaultMailProgram() {
  ProcessRequest request;
  request.Arguments = {"xdg-mime", "query", "default", "x-scheme-handler/mailto"};
  request.Timeout = std::chrono::seconds(10);
  const ProcessResult result = RunProcess(request);
  return result.ExitCode == 0 ? Trim(result.Output) : std::string();
}

}  // namespace zorv
