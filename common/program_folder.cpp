#include "common/program_folder.h"

#include <cstdlib>
#include <filesystem>

#include "common/files/path_rules.h"

namespace zorv {

namespace {

// Paths are made from absolute folders only: a relative one is taken from the
// working folder the program was started in, once.
std::string AbsoluteFolder(std::string_view folder) {
  std::error_code ec;
  std::filesystem::path path = std::filesystem::absolute(std::filesystem::path(folder), ec);
  return WithTrailingSlash((ec ? std::filesystem::path(folder) : path.lexically_normal()).string());
}

}  // namespace

std::string ExecutableFolder() {
  // The running executable stays where it was started from: asked once.
  static const std::string folder = [] {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? AbsoluteFolder(".") : WithTrailingSlash(exe.parent_path().string());
  }();
  return folder;
}

std::string ProgramFolder(std::string_view mainProgramFolder) {
  if (const char* home = std::getenv("SCRIVANEZORV_HOME"); home && *home) return AbsoluteFolder(home);
  return mainProgramFolder.empty() ? ExecutableFolder() : AbsoluteFolder(mainProgramFolder);
}

}  // namespace zorv
