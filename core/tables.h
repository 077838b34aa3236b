// The company, command and users tables as start-up loads them.
#pragma once

#include <string>

#include "core/runtime.h"

namespace zorv {

void LoadCompany(Runtime& rt);
void LoadCommands(Runtime& rt);
void LoadUsers(Runtime& rt, const std::string& fileName);
void SetDefaultUserFromMailAccount(Runtime& rt);
// Creates a user's folder tree (trays, output tray, mail and print folders)
// and installs the client viewer's start-up link there.
void CreateUserFolderTree(Runtime& rt, const std::string& user);

}  // namespace zorv
