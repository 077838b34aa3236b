// Who may enter a user's folder. Jobs make the tree as the job account; the
// folder is closed to every other account but the user's own, which a POSIX
// ACL grants, on the folder and as the default of what jobs add later: the
// user's viewer reads and empties its folder, other users read nothing.
#pragma once

#include <string>

#include "common/outcome.h"

namespace zorv {

// `folder` and every folder below it: no access for group and other; when
// `account` is a local account, `user:<account>:rwx` as access and default
// ACL. A name that is no local account keeps the folders to their owner.
// A folder another account owns is left as it is. Fails where the file
// system keeps no ACLs.
Outcome CloseUserFolder(const std::string& folder, const std::string& account);

}  // namespace zorv
