// Accounts of this machine: look-up, password check through PAM, and the
// switch of a root process to another account (in place of a logon and
// impersonation).
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace zorv {

struct AccountInfo {
  std::string Name;
  uid_t Uid = 0;
  gid_t Gid = 0;
  std::string Home;
};

std::optional<AccountInfo> LookupAccount(const std::string& name);
std::optional<AccountInfo> LookupAccount(uid_t uid);
// The owner of a file or folder.
std::optional<AccountInfo> OwnerOf(const std::string& path);

// True when PAM accepts the password for the account.
bool CheckPassword(const std::string& name, const std::string& password);

// Switches the whole process to the account for good (groups, group, user);
// false when any step failed or root could be regained.
bool SwitchToAccount(const AccountInfo& account);

}  // namespace zorv
