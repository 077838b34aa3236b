#include "common/program_folder.h"

#include <cstdlib>
#include <filesystem>

#include "common/path_rules.h"

namespace zorv {

std::string ExecutableFolder() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string("./") : WithTrailingSlash(exe.parent_path().string());
}

std::string ProgramFolder(std::string_view mainProgramFolder) {
  if (const char* home = std::getenv("SCRIVANEZORV_HOME"); home && *home) return WithTrailingSlash(home);
  return mainProgramFolder.empty() ? ExecutableFolder() : WithTrailingSlash(mainProgramFolder);
}

}  // namespace zorv
