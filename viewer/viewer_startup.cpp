#include "viewer/viewer_startup.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

#include "common/files/path_rules.h"
#include "common/program_folder.h"
#include "common/process/system_info.h"
#include "common/text/text_helpers.h"
#include "common/files/whole_file.h"
#include "core/startup/branding.h"
#include "core/startup/user_folders.h"
#include "viewer/instance_socket.h"
#include "viewer/self_update.h"
#include "viewer/viewer_folder.h"
#include "viewer/viewer_lock.h"

namespace zorv {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kTerminateMarker = "terminate";

std::string AccessAdvice() { return "\r\nPlease make sure that the user has full access to this folder!"; }

// The user's folder takes a new file and lets it go again.
bool ProbeFolderAccess(ViewerSession& s) {
  const std::string probe = JoinPath(s.Folder, "testclient.tmp");
  {
    UniqueFd fd(::open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (!fd.valid()) {
      s.prompter.Inform(PromptKind::Error, "Security issue on folder " + s.Folder + AccessAdvice());
      return false;
    }
  }
  std::error_code ec;
  fs::remove(probe, ec);
  if (FileExists(probe)) {
    s.prompter.Inform(PromptKind::Error, "Security issue on folder " + s.Folder + " (no delete rights)" + AccessAdvice());
    return false;
  }
  return true;
}

// Asks the holder's viewer to end and waits for its lock; false when the
// user keeps the other viewer.
bool TakeOver(ViewerSession& s, const std::string& lockPath) {
  const ViewerLockHolder holder = ReadViewerLockHolder(lockPath);
  const PromptReply reply = s.prompter.Ask(
      Prompt{PromptKind::Warning,
             "The client viewer is already opened by " + holder.User + " on computer " + holder.Computer +
                 "\r\nDo you want to terminate the above session and start the client viewer here?",
             {PromptReply::Yes, PromptReply::No, PromptReply::Cancel}});
  if (reply != PromptReply::Yes) return false;
  WriteWholeFile(JoinPath(s.Folder, kTerminateMarker), "");
  for (int i = 0; i < 101 && ViewerLockHeld(lockPath); ++i) SleepMs(100);
  return true;
}

}  // namespace

ViewerStart StartViewer(ViewerSession& s, const std::string& argv0, const std::vector<std::string>& arguments) {
  s.Edition = EditionForProgram(argv0);
  s.StartName = argv0;
  s.StartPath = StartPathOf(argv0);
  s.ShowWindow = !arguments.empty();
  s.Account = CurrentUserName();
  s.Computer = ComputerName();
  s.Build = BuildNumberText(ExecutableFolder() + s.Edition.ProgramName);
  LoadViewerFolders(s.rt);
  const auto folder = ViewerUserFolder(s.rt, s.Account);
  if (!folder) {
    s.prompter.Inform(PromptKind::Error, "Security issue on folder " + UserRootFolder(s.rt) + AccessAdvice());
    return ViewerStart::NoAccess;
  }
  s.Folder = *folder;
  if (!ProbeFolderAccess(s)) return ViewerStart::NoAccess;
  const std::string name = fs::path(s.Folder).filename().string();
  s.ViewerUserName = Trim(name).size() < 2 ? s.Account : name;

  if (HandToRunningViewer(InstanceSocketPath(s.Edition.ProgramName, s.Folder), arguments))
    return ViewerStart::HandedOver;
  const std::string lockPath = ViewerLockPath(s.Folder, s.Edition.ProgramName);
  while (true) {
    s.Lock = TakeViewerLock(lockPath, s.Account, s.Computer);
    if (s.Lock.locked()) break;
    if (!ViewerLockHeld(lockPath)) {
      s.prompter.Inform(PromptKind::Error, "Security issue on folder " + s.Folder + AccessAdvice());
      return ViewerStart::NoAccess;
    }
    if (!TakeOver(s, lockPath)) return ViewerStart::Declined;
  }
  LoadViewerLog(s.Folder, s.Log);
  return ViewerStart::Running;
}

int ViewerStartExitCode(ViewerStart start) { return start == ViewerStart::NoAccess ? 1 : 0; }

bool ViewerStopRequested(ViewerSession& s) {
  const std::string marker = JoinPath(s.Folder, kTerminateMarker);
  if (!FileExists(marker)) return false;
  std::error_code ec;
  fs::remove(marker, ec);
  s.CloseRequested = true;
  return true;
}

}  // namespace zorv
