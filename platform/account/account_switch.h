// Accounts of this machine: look-up, password check through PAM, and the
// switch of a root process to another account (in place of a logon and
// impersonation).
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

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

struct PamLibrary;
const PamLibrary* Pam();

// True when PAM (the given libpam) accepts the password for the account;
// false without the library (nullptr).
bool CheckPassword(const std::string& name, const std::string& password, const PamLibrary* pam = Pam());

// Switches the whole process to the account for good (groups, group, user);
// false when any step failed or root could be regained.
bool SwitchToAccount(const AccountInfo& account);

}  // namespace zorv

namespace zorv {

// The accounts people log on with: root and the regular users (uid 1000 and
// up, without nobody), in the order of the account database.
std::vector<std::string> LocalAccountNames();

// Run as root, what `path` holds (the file, or the folder and everything in
// it) that root owns goes to the owner of `folder`, so that a root process
// leaves nothing in the program folder the accounts that run jobs cannot
// read. Does nothing for any other user or when `folder` belongs to root.
void HandToFolderOwner(const std::string& folder, const std::string& path);
// The same for a given account: what root owns in `path` goes to it. Does
// nothing for any other user or when the account is root.
void HandToAccount(const AccountInfo& account, const std::string& path);

}  // namespace zorv
