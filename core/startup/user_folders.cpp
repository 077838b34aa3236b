#include "core/startup/user_folders.h"

#include <filesystem>
#include <future>
#include <mutex>
#include <system_error>

#include "common/folder_names.h"
#include "common/text/name_helpers.h"
#include "common/files/path_rules.h"
#include "common/text/text_helpers.h"
#include "core/log/job_log.h"
#include "core/startup/user_folders_access.h"

namespace zorv {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> BuildTree() {
  std::vector<std::string> trays = {"Front Tray", "Rear Tray", "Manual Feed"};
  for (int n = 5; n <= 20; ++n) trays.push_back("Tray " + std::to_string(n));
  std::vector<std::string> folders;
  for (const auto& tray : trays) {
    const std::string paper = "Paper in " + tray;
    folders.push_back(paper);
    folders.push_back(paper + "/Page 1");
    folders.push_back(paper + "/Page 2 and up");
  }
  for (std::string_view f : {names::OutputTray, names::ScanTray, names::TemporaryDocuments, names::MapiMail,
                             names::LinkDocuments, names::PrintFolder, names::AttachmentsFolder})
    folders.emplace_back(f);
  return folders;
}

// A closing of a user's tree started ahead, while the job converts.
struct ClosingAhead {
  std::mutex Mutex;
  std::string Folder;
  std::future<Outcome> Closed;
};

ClosingAhead& Ahead() {
  static ClosingAhead ahead;
  return ahead;
}

// The folder's name is the account it is granted to.
std::string AccountOf(const std::string& folder) { return fs::path(folder).filename().string(); }

void CloseFolderToOthers(const Process& rt, const std::string& folder) {
  std::future<Outcome> ahead;
  {
    ClosingAhead& a = Ahead();
    const std::lock_guard<std::mutex> lock(a.Mutex);
    if (a.Folder == folder && a.Closed.valid()) ahead = std::move(a.Closed);
    a.Folder.clear();
  }
  const Outcome closed = ahead.valid() ? ahead.get() : CloseUserFolder(folder, AccountOf(folder));
  if (closed.failed()) WriteLog(rt, "Warning: " + closed.Failure, LogNormal);
}

}  // namespace

std::string UserRootFolder(const Process& rt) {
  std::string root = Trim(rt.settings.text(S::UserPath_Text));
  if (root.empty()) return JoinPath(rt.folders.DataRoot, names::UserData);
  return MapWindowsPath(rt.DrivePathMap, root).value_or(std::string());
}

std::optional<std::string> UserFolderPath(const Process& rt, std::string_view user) {
  if (Trim(user).empty()) return std::nullopt;
  const std::string root = UserRootFolder(rt);
  if (root.empty()) return std::nullopt;
  std::string name = UserFolderName(user);
  if (name.empty()) return std::nullopt;
  return ConfinedPath(root, ConfinedComponent(name));
}

const std::vector<std::string>& UserFolderTreeFolders() {
  static const std::vector<std::string> folders = BuildTree();
  return folders;
}

bool IsUserFolderTreeComplete(const Process& rt, std::string_view user) {
  auto folder = UserFolderPath(rt, user);
  std::error_code ec;
  return folder && fs::is_directory(JoinPath(*folder, "Paper in Tray 20/Page 1"), ec);
}

void CreateUserFolderTree(const Process& rt, const std::string& user) {
  auto folder = UserFolderPath(rt, user);
  if (!folder) return;
  std::error_code ec;
  fs::create_directories(*folder, ec);
  // Closed before anything is made in it: the tree inherits the user's access.
  CloseFolderToOthers(rt, *folder);
  // A folder that cannot be made is not reported; the job goes on.
  for (const auto& sub : UserFolderTreeFolders()) {
    const std::string path = JoinPath(*folder, sub);
    if (IsInsideFolder(*folder, path)) fs::create_directory(path, ec);
  }
}

void CloseUserFolderTreeAhead(const Process& rt, const std::string& user) {
  if (!IsUserFolderTreeComplete(rt, user)) return;
  const std::optional<std::string> folder = UserFolderPath(rt, user);
  if (!folder) return;
  ClosingAhead& a = Ahead();
  const std::lock_guard<std::mutex> lock(a.Mutex);
  try {
    a.Closed = std::async(std::launch::async, [path = *folder] { return CloseUserFolder(path, AccountOf(path)); });
    a.Folder = *folder;
  } catch (const std::system_error&) {
    a.Folder.clear();  // closed when the job's output needs it
  }
}

void CompleteUserFolderTree(const Process& rt, const std::string& user) {
  if (!IsUserFolderTreeComplete(rt, user)) return CreateUserFolderTree(rt, user);
  if (auto folder = UserFolderPath(rt, user)) CloseFolderToOthers(rt, *folder);
}

std::optional<std::string> EnsureUserFolder(const Process& rt, std::string_view user, std::string_view sub,
                                            std::string& error) {
  auto folder = UserFolderPath(rt, user);
  if (!folder) {
    error = "no folder for the user \"" + std::string(user) + "\"";
    return std::nullopt;
  }
  const std::string path = JoinPath(*folder, sub);
  std::error_code ec;
  if (!IsInsideFolder(*folder, path)) {
    error = "outside the user's folder";
    return std::nullopt;
  }
  if (fs::is_directory(path, ec)) return path;
  fs::create_directories(path, ec);
  if (fs::is_directory(path, ec)) return path;
  error = ec ? ec.message() : std::string("not a folder");
  return std::nullopt;
}

}  // namespace zorv
