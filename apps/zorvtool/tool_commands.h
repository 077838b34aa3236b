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

// A runtime as a job process has it after start-up's folder steps: program
// folder, data root, global settings.
std::unique_ptr<Runtime> MakeToolRuntime();

int Usage(std::string_view name);

}  // namespace zorv::tool
