// The folders start-up makes sure of: the program's shared folders, the user
// folder trees, the desktop and documents folders.
#pragma once

#include <string>

#include "core/runtime.h"

namespace zorv {

// The shared folders, one level each, then the user-data root, the log folder
// and the job's working folders.
void CreateProgramFolders(Runtime& rt);
// The user's folder tree, when its deepest tray folder is missing.
void EnsureUserFolderTree(Runtime& rt, const std::string& user);
// The desktop and documents folders; a job takes its user's desktop when that
// user has one on this machine.
void SetDesktopFolders(Runtime& rt);

}  // namespace zorv
