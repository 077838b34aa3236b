// zorvtool's command registry: each command lives in its own file and
// registers itself with a static ToolCommandRegistrar.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/runtime.h"

namespace zorv::tool {

struct ToolCommand {
  std::string_view name;
  std::string_view usage;  // arguments, shown by "zorvtool help"
  int (*run)(const std::vector<std::string>& args);
};

void RegisterToolCommand(const ToolCommand& command);
const std::vector<ToolCommand>& ToolCommands();

struct ToolCommandRegistrar {
  explicit ToolCommandRegistrar(const ToolCommand& command) { RegisterToolCommand(command); }
};

// The process as a job process has it after start-up's folder steps:
// program folder, data root, global settings. A command that needs a job
// value without running a job passes the blank one it then fills: the log
// writes for it (its owner names the lines and takes the user's copies) as
// a job process's log writes for its job. `job` must outlive the process.
std::unique_ptr<Process> MakeToolProcess(JobState* job = nullptr);
// The same with a job of its own, for commands that run job code.
std::unique_ptr<Runtime> MakeToolRuntime();

int Usage(std::string_view name);

}  // namespace zorv::tool
