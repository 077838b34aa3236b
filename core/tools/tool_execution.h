// Carrying out one mapped tool request: in process, or as an outside
// program started from an argument vector with the runtime's time limit.
// Converters also run with their own temporary folder and the kernel's
// bounds (core/tools/converter_limits.h).
#pragma once

#include <string>
#include <vector>

#include "core/runtime.h"
#include "core/tools/tool_mapping.h"
#include "core/tools/tool_result.h"

namespace zorv {

ToolResult ExecuteTool(const Process& rt, const JobState& job, const ToolTarget& target,
                       const std::vector<std::string>& args);

// Ghostscript's arguments as Debian's Ghostscript 10 takes them: the
// ".setpdfwrite" operator it no longer has is dropped from "-c" code (and
// "-c" with it when nothing is left).
std::vector<std::string> GhostscriptArguments(const std::vector<std::string>& args);

// The output file named by -sOutputFile=, -sOutputFile# or -o; empty when none.
std::string OutputFileSwitch(const std::vector<std::string>& args);

// "/c del <files>" of the command shell: the matching files of one folder
// are deleted; nothing else is carried out.
ToolResult RunCommandShell(const std::vector<std::string>& args, const std::string& folder);

}  // namespace zorv
