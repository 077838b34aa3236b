// One window per session: a later start in the same session hands its
// arguments to the running window's socket in $XDG_RUNTIME_DIR (private to
// the user) and ends. Another session has its own runtime folder, so its
// start finds no socket and meets the session lock instead.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/files/file_lock.h"

namespace zorv {

// The socket of the viewer working in `folder`; "" without a runtime folder.
std::string InstanceSocketPath(const std::string& programName, const std::string& folder);
// True when a running viewer took the arguments.
bool HandToRunningViewer(const std::string& socketPath, const std::vector<std::string>& arguments);
// Listens on the socket; call only while holding the session lock, since a
// socket file left by a killed viewer is replaced.
UniqueFd ListenInstanceSocket(const std::string& socketPath);
// Takes one waiting start's arguments and answers it; nullopt when none.
std::optional<std::vector<std::string>> AcceptInstanceCall(int listenFd);

}  // namespace zorv
