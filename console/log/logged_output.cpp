/*
 * Opens the output of a job list row or shows it in its folder, provided it still exists.
 * OpenLoggedOutput tries the temporary file, then the destination as written, then owner and
 * destination under the user path. If none of them exists, nothing happens.
 */
#include "console/log/logged_output.h"

#include <filesystem>

#include "common/files/path_rules.h"
#include "common/text/text_helpers.h"
#include "core/path_map.h"

namespace zorv {
namespace {

namespace fs = std::filesystem;

// Columns of a job list row.
constexpr std::size_t kOwner = 1, kDestination = 3, kTemporaryFile = 9;

// A row may be short: with four columns, index 9 reads as empty text.
std::string Column(const JobListRow& row, std::size_t i) { return i < row.Columns.size() ? row.Columns[i] : ""; }

bool Exists(const std::string& path) {
  std::error_code ec;
  return !path.empty() && fs::exists(path, ec);
}

// The pointer looks into the session's own list, so it holds only until the rows change.
const JobListRow* Row(ConsoleSession& s, int row) {
  const auto& rows = s.view.Log.JobList.Rows;
  return row >= 0 && static_cast<std::size_t>(row) < rows.size() ? &rows[static_cast<std::size_t>(row)] : nullptr;
}

}  // namespace

std::optional<std::string> ExistingUnderUserPath(const Process& rt, std::string_view relative) {
  const std::string root = LocalPath(rt, rt.settings.text(S::UserPath_Text));
  if (Trim(root).empty() || Trim(relative).empty()) return std::nullopt;
  std::optional<std::string> path = ConfinedPath(root, NativePath(relative));
  if (!path || !Exists(*path)) return std::nullopt;
  return path;
}

void OpenLoggedOutput(ConsoleSession& s, int index) {
  const JobListRow* row = Row(s, index);
  if (!row) return;
  std::string target = LocalPath(s.rt, Column(*row, kTemporaryFile));
  if (!Exists(target)) target = LocalPath(s.rt, Column(*row, kDestination));
  if (!Exists(target)) {
    // Owner and destination both come from the row: neither may climb out.
    const std::string owner = Column(*row, kOwner);
    // An owner that ConfinedComponent would alter is refused, not used in its altered form.
    if (owner.empty() || ConfinedComponent(owner) != owner) return;
    target = ExistingUnderUserPath(s.rt, owner + "/" + NativePath(Column(*row, kDestination))).value_or("");
    if (target.empty()) return;
  }
  std::error_code ec;
  // Folders, and files IsOpenableOutput turns down, are shown in their folder instead of opened.
  if (fs::is_regular_file(target, ec) && IsOpenableOutput(target)) s.shell.Open(target);
  else s.shell.ShowInFolder(target);
}

void ShowLoggedOutputInFolder(ConsoleSession& s, int index) {
  const JobListRow* row = Row(s, index);
  if (!row) return;
  const std::string destination = LocalPath(s.rt, Column(*row, kDestination));
  if (Exists(destination)) s.shell.ShowInFolder(destination);
  if (auto under = ExistingUnderUserPath(s.rt, Column(*row, kDestination))) s.shell.ShowInFolder(*under);
}

}  // namespace zorv
