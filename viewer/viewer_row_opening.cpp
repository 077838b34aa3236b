#include "viewer/viewer_row_opening.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <optional>

#include "common/files/path_rules.h"
#include "common/text/text_helpers.h"
#include "jobengine/paths/openable_output.h"

namespace zorv {
namespace {

namespace fs = std::filesystem;

// Columns of a row (the code is the row's icon).
constexpr std::size_t kDestination = 3, kTemporaryFile = 9;
constexpr int kEmailCode = 52, kSmsCode = 92;

std::string Column(const JobListRow& row, std::size_t i) { return i < row.Columns.size() ? row.Columns[i] : ""; }

// `path` (relative to the folder, or absolute inside it) when it exists
// there; nothing that leads out of the folder.
std::optional<std::string> InsideFolder(const std::string& folder, std::string path) {
  path = NativePath(Trim(path));
  if (path.empty()) return std::nullopt;
  const std::string prefix = folder + "/";
  if (path[0] == '/') {
    if (path.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
    path.erase(0, prefix.size());
  }
  std::optional<std::string> inside = ConfinedPath(folder, path);
  std::error_code ec;
  if (!inside || !fs::exists(*inside, ec)) return std::nullopt;
  return inside;
}

void Hand(Shell& shell, const std::string& path) {
  std::error_code ec;
  if (fs::is_regular_file(path, ec) && IsOpenableOutput(path)) shell.Open(path);
  else shell.ShowInFolder(path);
}

}  // namespace

std::string MailtoAddress(const std::string& recipients) {
  std::string url = "mailto:";
  std::string rest = recipients;
  for (char& c : rest)
    if (c == ',') c = ';';
  bool first = true;
  while (!rest.empty()) {
    const std::string address = Trim(SplitFirst(rest, ";"));
    if (address.empty()) continue;
    if (!first) url += ',';
    first = false;
    for (const char c : address) {
      const auto u = static_cast<unsigned char>(c);
      if (std::isalnum(u) || c == '@' || c == '.' || c == '-' || c == '_' || c == '+') {
        url += c;
      } else {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%%%02X", u);
        url += hex;
      }
    }
  }
  return url;
}

void OpenViewerRow(const std::string& folder, const JobListRow& row, Shell& shell) {
  std::string temporary = NativePath(Column(row, kTemporaryFile));
  temporary = temporary.substr(temporary.find_last_of('/') + 1);
  if (!Trim(temporary).empty()) {
    if (auto copy = InsideFolder(folder, "Temporary Documents/" + ConfinedComponent(temporary))) return Hand(shell, *copy);
  }
  const std::string destination = Column(row, kDestination);
  if (auto file = InsideFolder(folder, destination)) return Hand(shell, *file);
  // No fax console here: a fax row whose files are gone opens nothing.
  if ((row.Icon == kEmailCode || row.Icon == kSmsCode) && !Trim(destination).empty())
    shell.Open(MailtoAddress(destination));
}

}  // namespace zorv
