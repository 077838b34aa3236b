/*
 * Names a temporary after the running process and later reads the process id back out of such
 * names to find those whose writer is gone. Both functions build on the same mark and ending, so
 * leftovers are recognised only while the two agree.
 */
#include "common/files/temporary_files.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "common/text/text_helpers.h"

namespace zorv {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kMark = ".zorv";
constexpr std::string_view kEnd = ".tmp";

// Signal 0 delivers nothing and only tests for the process; EPERM means it exists under another
// user.
bool ProcessRuns(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

}  // namespace

std::string TemporaryBeside(const std::string& target) {
  return target + std::string(kMark) + std::to_string(::getpid()) + std::string(kEnd);
}

int RemoveStaleTemporaries(const std::string& target) {
  const fs::path path(target);
  const std::string head = path.filename().string() + std::string(kMark);
  std::error_code ec;
  int removed = 0;
  for (const auto& entry : fs::directory_iterator(path.parent_path().empty() ? fs::path(".") : path.parent_path(), ec)) {
    const std::string name = entry.path().filename().string();
    if (!StartsWith(name, head) || !name.ends_with(kEnd)) continue;
    const std::string digits = name.substr(head.size(), name.size() - head.size() - kEnd.size());
    // At most nine digits keep the number within pid_t.
    if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = static_cast<pid_t>(std::stol(digits));
    if (pid <= 0 || ProcessRuns(pid)) continue;
    std::error_code removeError;
    if (fs::remove(entry.path(), removeError)) ++removed;
  }
  return removed;
}

}  // namespace zorv
