// Where a user's viewer works: the user's folder below the user-data root.
// The viewer is installed once beside the main program; nothing is copied to
// or run from the user folders, which jobs write.
#pragma once

#include <optional>
#include <string>

#include "core/process.h"

namespace zorv {

// Fills the program folder, data root, user path (userpath.txt beside the
// program, mapped through zorvdata/pathmap.txt; `<data root>userdata` when
// blank) and path map of `rt`.
void LoadViewerFolders(Process& rt);
// The folder of `account` (no trailing '/'), given the job's tree when it
// has none yet; nullopt when the root or the name leads nowhere.
std::optional<std::string> ViewerUserFolder(Process& rt, const std::string& account);

}  // namespace zorv
