#include "console/viewers/client_viewer_control.h"

#include <sys/stat.h>
#include <unistd.h>

#include "common/folder_names.h"
#include "common/files/path_rules.h"
#include "common/process/system_info.h"
#include "common/text/text_helpers.h"
#include "console/console_services.h"
#include "console/viewers/user_folder_entries.h"
#include "console/viewers/viewer_autostart.h"
#include "core/log/job_log.h"
#include "core/startup/user_folders.h"

namespace zorv {
namespace {

void DefaultUserFolders(Process& rt) {
  if (Trim(rt.settings.text(S::UserPath_Text)).empty())
    rt.settings.set(S::UserPath_Text, rt.folders.DataRoot + std::string(names::UserData));
  if (Trim(rt.settings.text(S::BilvaneAttachments_Text)).empty())
    rt.settings.set(S::BilvaneAttachments_Text, rt.folders.DataRoot + std::string(names::SupportingDocuments));
}

// The session lock a running viewer holds in its user's folder.
std::string ViewerLockName() { return ToLower(kViewerProgramName) + ".lck"; }

}  // namespace

std::string InstalledViewerPath(const Process& rt) { return rt.folders.ProgramFolder + kViewerProgramName; }

std::string ViewerStartProblem(const std::string& path, unsigned uid) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return path + " does not exist.";
  if (!S_ISREG(st.st_mode)) return path + " is no program file.";
  if (st.st_uid != 0 && st.st_uid != uid) return path + " belongs to another account.";
  if (st.st_mode & (S_IWGRP | S_IWOTH)) return path + " may be changed by other accounts.";
  return {};
}

// Every running viewer watches its user folder for this marker.
void TerminateClientViewers(Process& rt) {
  DefaultUserFolders(rt);
  const std::string root = UserRootFolder(rt);
  if (root.empty()) return;
  for (const UserFolderEntry& folder : ListUserFolders(root, false)) {
    if (Outcome written = WriteTerminateMarker(folder.Path); written.failed())
      WriteLog(rt,
               "Warning: cannot write " + JoinPath(folder.Path, names::TerminateMarkerName) + ": " + written.Failure,
               LogNormal);
  }
}

// The viewer is installed once and started from there, so an update copies
// nothing into the user folders (jobs write them): the autostart entry
// names the installed build, and every running viewer is asked to end, so
// that its next start runs that build.
void UpdateClientViewers(Process& rt) {
  DefaultUserFolders(rt);
  const std::string root = UserRootFolder(rt);
  if (!root.empty()) CreateNetShare(ComputerName(), root, "UserData", false, "", "");
  const std::string viewer = InstalledViewerPath(rt);
  struct stat st {};
  const bool installed = ::stat(viewer.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  // Only root writes the system's autostart folder; running viewers are
  // asked to restart all the same, and their next start is the new build.
  if (installed) {
    if (Outcome written = WriteViewerAutostartEntry(AutostartFolder(), viewer); written.failed())
      WriteLog(rt, "Could not update the Client Viewer's autostart entry: " + written.Failure, LogNormal);
  }
  if (root.empty()) return;
  for (const UserFolderEntry& folder : ListUserFolders(root, true)) {
    const bool updated =
        installed && (!ViewerLockHeldIn(folder.Path, ViewerLockName()) || !WriteTerminateMarker(folder.Path).failed());
    WriteLog(rt, std::string(updated ? "" : "Failed: ") + "Update Client Viewer for " + folder.Path, LogDebug3);
  }
  WriteLog(rt, " ", LogNormal);
}

void StartClientViewer(ConsoleSession& s) {
  // A desktop program does not run as root, nor in another user's session.
  if (::geteuid() == 0) {
    s.prompter.Inform(PromptKind::Error,
                      "The Client Viewer is not started for root.\r\n\r\n"
                      "It runs in the desktop session of each user: it starts when the user logs in,\r\n"
                      "or from a console the user runs.");
    return;
  }
  if (!s.prompter.Confirm("Start the Client Viewer\r\nfor user " + CurrentUserName())) return;
  const std::string viewer = InstalledViewerPath(s.rt);
  if (const std::string problem = ViewerStartProblem(viewer, ::geteuid()); !problem.empty()) {
    s.prompter.Inform(PromptKind::Error, "The Client Viewer is not started:\r\n" + problem);
    return;
  }
  s.shell.Start(viewer, {"show"}, "");
}

void RefreshClientViewers(ConsoleSession& s) {
  if (s.prompter.Confirm("Update all client viewers?")) UpdateClientViewers(s.rt);
}

void ClientViewerKeyTyped(ConsoleSession& s, std::string_view text) {
  if (text == "u") UpdateClientViewers(s.rt);
}

}  // namespace zorv
