#include "core/startup/startup_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "common/folder_names.h"
#include "common/text/name_helpers.h"
#include "common/files/path_rules.h"
#include "common/text/text_helpers.h"
#include "core/startup/run_as.h"
#include "core/startup/spool_handover.h"
#include "core/tables/tables.h"
#include "core/startup/user_folders.h"

namespace zorv {
namespace {

namespace fs = std::filesystem;

std::string Under(const Process& rt, std::string_view folder) { return JoinPath(rt.folders.ProgramFolder, folder); }

void CreateFolder(const std::string& path, bool allLevels) {
  std::error_code ec;
  if (allLevels) fs::create_directories(path, ec);
  else fs::create_directory(path, ec);
}

bool HasUserFolderTree(const Process& rt, const std::string& folder) {
  const std::string root = UserRootFolder(rt);
  std::error_code ec;
  return !root.empty() && fs::is_directory(JoinPath(JoinPath(root, folder), "Paper in Tray 20/Page 1"), ec);
}

std::string HomeOf(const std::string& user) {
  struct passwd pw;
  struct passwd* found = nullptr;
  char buf[4096];
  if (user.empty()) {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (getpwuid_r(geteuid(), &pw, buf, sizeof buf, &found) == 0 && found) return found->pw_dir;
    return {};
  }
  if (getpwnam_r(user.c_str(), &pw, buf, sizeof buf, &found) == 0 && found) return found->pw_dir;
  return {};
}

}  // namespace

void CreateProgramFolders(Runtime& rt) {
  for (std::string_view folder : {names::ZorvVoice, names::ZorvOverlays, names::SupportingDocuments,
                                  names::ZorvPrint, names::ZorvScan, names::ZorvScanProcessed,
                                  names::ZorvAttachments, names::ZorvBackup, names::ZorvData, names::ZorvData1})
    CreateFolder(Under(rt, folder), false);
  const std::string users = UserRootFolder(rt);
  if (users.empty()) LogUnmappedPath(rt, rt.settings.text(S::UserPath_Text));
  else CreateFolder(users, true);
  CreateFolder(Under(rt, names::ZorvLog), false);
  CreateFolder(JoinPath(rt.folders.DataRoot, names::ZorvLog), true);
  CreateFolder(Under(rt, names::ZorvTemp), false);
  SetPortTempFolders(rt);
}

void EnsureUserFolderTree(Process& rt, const std::string& user) {
  if (!HasUserFolderTree(rt, UserFolderName(user))) CreateUserFolderTree(rt, user);
}

std::optional<AccountInfo> HandProgramFilesToJobAccount(const Process& rt) {
  std::optional<AccountInfo> account = JobAccount(rt);
  if (!account || geteuid() != 0) return account;
  const std::string& home = rt.folders.ProgramFolder;
  // The data folders only: zorvgs and the programs beside it are what root
  // runs, and stay root's.
  for (std::string_view part :
       {names::ZorvTemp, names::ZorvTempEmail, names::ZorvTempFax, names::ZorvLog, names::ZorvData, names::ZorvData1,
        names::ZorvScan, names::ZorvPrint, names::ZorvVoice, names::ZorvFaxQueue, names::ZorvOverlays,
        names::ZorvAttachments, names::ZorvBackup, names::UserData, names::SupportingDocuments, names::Letterheads,
        names::SetupFolder, names::UserPathFileName, names::ServiceInstalledMarkerName})
    HandToAccount(*account, JoinPath(home, part));
  if (rt.folders.DataRoot != home)
    for (std::string_view part : {names::ZorvData, names::ZorvData1, names::ZorvLog})
      HandToAccount(*account, JoinPath(rt.folders.DataRoot, part));
  // A user-data root elsewhere (a shared folder) may hold more than ours:
  // there only the folders a console makes.
  const std::string users = UserRootFolder(rt);
  const bool ours = users == JoinPath(rt.folders.DataRoot, names::UserData) || StartsWith(WithTrailingSlash(users), home);
  if (!users.empty() && !ours) {
    for (std::string_view part : {names::CommonUserFolder, names::DefaultUser, names::AllUsersFolder})
      HandToAccount(*account, JoinPath(users, part));
  }
  const std::string& userPath = rt.settings.text(S::UserPath_Text);
  if (StartsWith(userPath, "/"))
    HandToAccount(*account, JoinPath(userPath, names::CommonUserFolder));
  return account;
}

// The desktop and documents folders; a job takes its user's desktop when that
// user has one on this machine.
void SetDesktopFolders(Runtime& rt) {
  const std::string own = HomeOf("");
  rt.DesktopFolder = own.empty() ? std::string() : JoinPath(own, "Desktop");
  rt.DocumentsFolder = own.empty() ? std::string() : JoinPath(own, "Documents");
  const std::string& user = rt.job.identity.UserName;
  if (Trim(user).empty()) return;
  const std::string home = HomeOf(user);
  std::error_code ec;
  if (!home.empty() && fs::is_directory(JoinPath(home, "Desktop"), ec)) rt.DesktopFolder = JoinPath(home, "Desktop");
}

}  // namespace zorv
