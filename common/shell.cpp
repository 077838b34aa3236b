#include "common/shell.h"

#include "common/detached_start.h"

namespace zorv {

bool Shell::Start(const std::string& program, const std::vector<std::string>& arguments, const std::string& folder) {
  std::string error;
  return StartDetached(program, arguments, folder, error);
}

bool ScriptedShell::Start(const std::string& program, const std::vector<std::string>& arguments, const std::string&) {
  out_ << "SHELL start " << program;
  for (const std::string& argument : arguments) out_ << ' ' << argument;
  out_ << std::endl;
  return true;
}

}  // namespace zorv
