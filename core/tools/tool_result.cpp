#include "core/tools/tool_result.h"

#include <cstring>

namespace zorv {

bool ToolResult::Succeeded() const {
  return Started && ExitCode == 0 && Signal == 0 && Limit == ToolLimit::None && !OutputMissing;
}

std::string ToolResult::Problem() const {
  if (!Started) return Tool + " could not be started (" + StartError + ")";
  const std::string value = std::to_string(LimitValue);
  switch (Limit) {
    case ToolLimit::Time: return Tool + " stopped: time limit of " + value + " s reached";
    case ToolLimit::CpuTime: return Tool + " stopped: CPU time limit of " + value + " s reached";
    case ToolLimit::Memory: return Tool + " stopped: memory limit of " + value + " MB reached";
    case ToolLimit::Pages: return Tool + " cut the job at its page limit of " + value + " pages";
    case ToolLimit::None: break;
  }
  if (Signal != 0) return Tool + " ended by signal " + std::to_string(Signal) + " (" + strsignal(Signal) + ")";
  if (ExitCode != 0) return Tool + " failed (exit status " + std::to_string(ExitCode) + ")";
  if (OutputMissing) return Tool + " left no output";
  return {};
}

ToolResult InProcessResult(std::string tool, bool succeeded, std::string output) {
  ToolResult result;
  result.Tool = std::move(tool);
  result.Started = true;
  result.ExitCode = succeeded ? 0 : 1;
  result.Output = std::move(output);
  return result;
}

}  // namespace zorv
