// Carrying out one mapped tool request: in process, or as an outside
// program started from an argument vector with the runtime's time limit.
#pragma once

#include <string>
#include <vector>

#include "core/runtime.h"
#include "core/tool_mapping.h"

namespace zorv {

struct ToolRun {
  bool Started = false;
  bool TimedOut = false;
  std::string Output;  // everything the tool reported, standard output first
};

ToolRun ExecuteTool(const Runtime& rt, const ToolTarget& target, const std::vector<std::string>& args);

// Ghostscript's arguments as Debian's Ghostscript 10 takes them: the
// ".setpdfwrite" operator it no longer has is dropped from "-c" code (and
// "-c" with it when nothing is left).
std::vector<std::string> GhostscriptArguments(const std::vector<std::string>& args);

// The output file named by -sOutputFile=, -sOutputFile# or -o; empty when none.
std::string OutputFileSwitch(const std::vector<std::string>& args);

// "/c del <files>" of the command shell: the matching files of one folder
// are deleted; nothing else is carried out.
ToolRun RunCommandShell(const std::vector<std::string>& args, const std::string& folder);

}  // namespace zorv
