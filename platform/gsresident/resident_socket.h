// The converter's socket: a Unix socket file in its folder. Folders can be
// deeper than a socket address holds, so the address goes through an open
// handle of the folder (/proc/self/fd/<n>/<name>). Only processes of the
// same account talk to each other.
#pragma once

#include <string>

#include "common/files/file_lock.h"

namespace zorv::gsresident {

// A listening socket in the folder (a stale socket file there is replaced).
UniqueFd ListenInFolder(const std::string& folder, const std::string& name, std::string& error);

// A connection to the socket in the folder; invalid when nobody listens.
UniqueFd ConnectInFolder(const std::string& folder, const std::string& name);

// True when the peer of a connected socket runs under our own user id.
bool PeerIsSameUser(int fd);

}  // namespace zorv::gsresident
