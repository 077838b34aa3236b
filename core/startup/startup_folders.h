// The folders start-up makes sure of: the program's shared folders, the user
// folder trees, the desktop and documents folders.
#pragma once

#include <optional>
#include <string>

#include "core/runtime.h"
#include "platform/account/account_switch.h"

namespace zorv {

// The shared folders, one level each, then the user-data root, the log folder
// and the job's working folders.
void CreateProgramFolders(Runtime& rt);
// The user's folder tree, when its deepest tray folder is missing.
void EnsureUserFolderTree(Process& rt, const std::string& user);
// Run as root (a console, the printer's installation), what root made in the
// program's data folders (and the user-data root, the data root's stores and
// log) goes to the account jobs run as, so that a job that left root can
// write there. The programs themselves stay root's. The account, or nullopt
// when the installation has none.
std::optional<AccountInfo> HandProgramFilesToJobAccount(const Process& rt);
// The desktop and documents folders; a job takes its user's desktop when that
// user has one on this machine.
void SetDesktopFolders(Runtime& rt);

}  // namespace zorv
