// Each user's folder tree under the user-data root: paper-tray folders with
// their letterhead subfolders, the output and scan trays and the hand-over
// folders of the client viewer.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/runtime.h"

namespace zorv {

// The user-data root (`UserPath`) as a local folder, `<data root>userdata`
// when it is blank; "" when it names a Windows drive or share that the path
// map does not name (start-up logs that).
std::string UserRootFolder(const Process& rt);
// The user's folder inside the root; nullopt for a blank user or a name that
// would lead outside the root.
std::optional<std::string> UserFolderPath(const Process& rt, std::string_view user);
// Every folder of a tree, relative to the user's folder, parents first.
const std::vector<std::string>& UserFolderTreeFolders();
// A tree is complete when its "Paper in Tray 20/Page 1" exists.
bool IsUserFolderTreeComplete(const Process& rt, std::string_view user);
// Creates every folder of the user's tree. The client viewer is installed
// once for all users and started from there, so nothing is copied into the
// tree.
void CreateUserFolderTree(const Process& rt, const std::string& user);
// Creates the tree only when it is not complete; a complete one is closed
// to others again (user_folders_access.h).
void CompleteUserFolderTree(const Process& rt, const std::string& user);
// Closes a complete tree to others on a thread of its own, as the job
// converts, so that the job's output waits for no walk through the tree:
// the next CompleteUserFolderTree of that user takes the outcome (and logs
// a failure) instead of closing it again.
void CloseUserFolderTreeAhead(const Process& rt, const std::string& user);
// One folder of the user's tree that a job writes into, made again (with its
// parents) when it has gone missing from a complete tree. Its path; nullopt
// with the system's reason in `error` when it is not there.
std::optional<std::string> EnsureUserFolder(const Process& rt, std::string_view user, std::string_view sub,
                                            std::string& error);

}  // namespace zorv
