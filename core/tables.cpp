#include "core/tables.h"

namespace zorv {

// The tables are loaded once their readers are built; until then a job runs
// with empty tables and the DEFAULT USER fallback.
void LoadCompany(Runtime&) {}
void LoadCommands(Runtime&) {}
void LoadUsers(Runtime&, const std::string&) {}
void SetDefaultUserFromMailAccount(Runtime&) {}
void CreateUserFolderTree(Runtime&, const std::string&) {}

}  // namespace zorv
