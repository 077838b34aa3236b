// The user folders below the user-data root, as the console's viewer
// maintenance walks them, and the two files it touches there: the viewer's
// session lock, probed, and the `terminate` marker, written. Jobs write these
// folders, so nothing here follows a link a job may have left: a linked
// folder is no user folder, and a linked or shared marker is not written.
#pragma once

#include <string>
#include <vector>

#include "common/outcome.h"

namespace zorv {

struct UserFolderEntry {
  std::string Name;  // the folder's name
  std::string Path;  // root/name
};

// The folders directly below `root` whose names do not begin with "." (in
// the order the file system lists them); with `skipSetupClients` also none
// whose lower-case name holds "setupclient.exe". Links and files are left out.
std::vector<UserFolderEntry> ListUserFolders(const std::string& root, bool skipSetupClients);

// True when a running viewer holds its session lock `lockName` in `folder`.
bool ViewerLockHeldIn(const std::string& folder, const std::string& lockName);

// Writes `folder/terminate` holding one blank; failed, with the reason, when
// it cannot be written (also when the marker is a link or has other names).
Outcome WriteTerminateMarker(const std::string& folder);

}  // namespace zorv
