#include "viewer/self_update.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace zorv {

std::string StartPathOf(const std::string& argv0) {
  std::error_code ec;
  if (argv0.find('/') != std::string::npos) {
    const auto path = std::filesystem::absolute(argv0, ec);
    if (!ec) return path.string();
  }
  return std::filesystem::read_symlink("/proc/self/exe", ec).string();
}

bool ProgramReplaced(const std::string& startPath) {
  struct stat start, running;
  if (startPath.empty() || ::stat(startPath.c_str(), &start) != 0 || ::stat("/proc/self/exe", &running) != 0)
    return false;
  return start.st_dev != running.st_dev || start.st_ino != running.st_ino;
}

void RunReplacedProgram(const std::string& startPath, const std::string& argv0) {
  char* const arguments[] = {const_cast<char*>(argv0.c_str()), nullptr};
  ::execv(startPath.c_str(), arguments);
}

}  // namespace zorv
