#include "common/handover/port_handover.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "common/text/name_helpers.h"
#include "common/files/path_rules.h"

namespace zorv {
namespace {

// Each variable once: its name and where it lives in PortVariables.
struct TextVariable {
  const char* Name;
  std::string PortVariables::*Field;
};
constexpr TextVariable kTextVariables[] = {
    {"REDMON_USER", &PortVariables::User},         {"REDMON_PORT", &PortVariables::Port},
    {"REDMON_DOCNAME", &PortVariables::DocumentName}, {"REDMON_JOB", &PortVariables::JobId},
    {"REDMON_MACHINE", &PortVariables::Machine},   {"REDMON_PRINTER", &PortVariables::Printer},
    {"REDMON_SESSIONID", &PortVariables::SessionId},
};

struct OptionalVariable {
  const char* Name;
  std::optional<std::string> PortVariables::*Field;
};
constexpr OptionalVariable kOptionalVariables[] = {
    {"ZORV_JOB_COPIES", &PortVariables::Copies},
    {"ZORV_JOB_MEDIA", &PortVariables::Media},
    {"ZORV_JOB_MEDIA_SOURCE", &PortVariables::MediaSource},
    {"ZORV_JOB_ORIENTATION", &PortVariables::Orientation},
    {"ZORV_PRINTER_INFO", &PortVariables::PrinterInfo},
    {"ZORV_PRINTER_LOCATION", &PortVariables::PrinterLocation},
};

constexpr const char* kRoutedVariable = "ZORV_JOB_ROUTED";

}  // namespace

std::vector<std::string> PortVariableEntries(const PortVariables& variables) {
  std::vector<std::string> entries;
  for (const auto& v : kTextVariables) entries.push_back(std::string(v.Name) + "=" + variables.*v.Field);
  for (const auto& v : kOptionalVariables)
    if (const auto& value = variables.*v.Field) entries.push_back(std::string(v.Name) + "=" + *value);
  if (variables.Routed) entries.push_back(std::string(kRoutedVariable) + "=1");
  return entries;
}

PortVariables ReadPortVariables() {
  PortVariables variables;
  for (const auto& v : kTextVariables)
    if (const char* value = std::getenv(v.Name)) variables.*v.Field = value;
  for (const auto& v : kOptionalVariables)
    if (const char* value = std::getenv(v.Name)) variables.*v.Field = std::string(value);
  const char* routed = std::getenv(kRoutedVariable);
  variables.Routed = routed && std::string_view(routed) == "1";
  return variables;
}

std::string PortFolderName(std::string_view port) {
  if (port.size() >= kPortValueLimit) return {};
  std::string name = CompactFolderName(port);
  return name.empty() ? name : ConfinedComponent(name);
}

FileLock LockPortFolder(const std::string& folder, std::chrono::milliseconds limit) {
  namespace fs = std::filesystem;
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + limit;
  while (true) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    FileLock lock(folder, FileLock::Mode::Exclusive, static_cast<int>(std::max<long long>(0, left.count())), false);
    if (!lock.locked()) return lock;
    struct stat held, named;
    if (::fstat(lock.fd(), &held) != 0 || !S_ISDIR(held.st_mode)) return FileLock();
    // A folder removed while we waited is not the one its name now gives.
    if (::stat(folder.c_str(), &named) == 0 && named.st_ino == held.st_ino && named.st_dev == held.st_dev)
      return lock;
    if (Clock::now() >= deadline) return FileLock();
  }
}

}  // namespace zorv
