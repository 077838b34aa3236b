#include "viewer/viewer_folder.h"

#include "common/folder_names.h"
#include "common/files/path_rules.h"
#include "common/program_folder.h"
#include "common/text/text_helpers.h"
#include "common/files/whole_file.h"
#include "core/startup/installation_files.h"
#include "core/startup/run_as.h"
#include "core/startup/user_folders.h"

namespace zorv {

void LoadViewerFolders(Process& rt) {
  rt.folders.ProgramFolder = ProgramFolder();
  rt.folders.DataRoot = rt.folders.ProgramFolder;
  if (auto setup = ReadSetupUserFile(rt.folders.ProgramFolder))
    rt.folders.DataRoot = LocalDataRoot(*setup, rt.folders.ProgramFolder);
  std::string userPath = ReadWholeFile(JoinPath(rt.folders.ProgramFolder, names::UserPathFileName)).value_or("");
  // One line; a line end written by an editor is not part of the path.
  userPath = Trim(SplitFirst(userPath, "\n"));
  if (!userPath.empty() && userPath.back() == '\r') userPath.pop_back();
  rt.settings.set(S::UserPath_Text, userPath);
  LoadNetworkDrives(rt);
}

std::optional<std::string> ViewerUserFolder(Process& rt, const std::string& account) {
  auto folder = UserFolderPath(rt, account);
  if (!folder) return std::nullopt;
  CompleteUserFolderTree(rt, account);
  while (folder->size() > 1 && folder->back() == '/') folder->pop_back();
  return folder;
}

}  // namespace zorv
