// Files that hold passwords (settings stores, the users table, the run-as
// file, the settings-database connection) are read by their owner alone:
// mode 0600, or 0640 when the group is the job account's (the group of the
// program folder), so that jobs read a store an administrator wrote as
// himself. Every writer keeps that mode; start-up tightens a store that
// other accounts can read.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "core/runtime.h"

namespace zorv {

// The mode a store of mode `mode` and group `group` keeps, for a program
// folder of group `jobGroup`: nobody else reads or writes it, and the group
// only reads it when it is the job account's.
mode_t SecretStoreMode(mode_t mode, gid_t group, gid_t jobGroup);

// Before a store is written: an existing store gets its secret mode, a
// missing one is created empty with it, so that the written file never
// shows its content to others. The store is written through a file that
// keeps the mode of the one it replaces. True when it created the file,
// which a writer that then fails removes again.
bool PrepareSecretStore(const std::string& path, const std::string& programFolder);
// After the write: the job account's group, when the writer is another
// account of that group, and the secret mode.
void KeepSecretStore(const std::string& path, const std::string& programFolder);

// The store files in the program's data folders that hold or may hold
// passwords: the settings stores and tables (INI, XML), their Backup
// copies, the users table, the storage-mode file with its connection
// string, the run-as file and the login file of the user folders.
std::vector<std::string> SecretStoreFiles(const Process& rt);

// Every store found readable (or writable) by other accounts is given its
// secret mode, with a log line; returns the files it tightened.
std::vector<std::string> TightenSecretStores(Process& rt);

}  // namespace zorv
