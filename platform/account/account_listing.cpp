#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/account/account_switch.h"

namespace zorv {

std::vector<std::string> LocalAccountNames() {
  std::vector<std::string> names;
  setpwent();
  while (passwd* pw = getpwent()) {
    const bool regular = pw->pw_uid >= 1000 && pw->pw_uid != 65534;
    if (pw->pw_uid == 0 || regular) names.emplace_back(pw->pw_name);
  }
  endpwent();
  return names;
}

void HandToFolderOwner(const std::string& folder, const std::string& path) {
  if (::geteuid() != 0) return;
  struct stat owner {};
  if (::stat(folder.c_str(), &owner) != 0 || owner.st_uid == 0) return;
  AccountInfo account;
  account.Uid = owner.st_uid;
  account.Gid = owner.st_gid;
  HandToAccount(account, path);
}

void HandToAccount(const AccountInfo& account, const std::string& path) {
  if (::geteuid() != 0 || account.Uid == 0) return;
  namespace fs = std::filesystem;
  const auto give = [&](const fs::path& p) {
    struct stat st {};
    if (::lstat(p.c_str(), &st) == 0 && st.st_uid == 0) (void)::lchown(p.c_str(), account.Uid, account.Gid);
  };
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(path, ec))) return;
  give(path);
  if (!fs::is_directory(fs::symlink_status(path, ec))) return;
  for (auto it = fs::recursive_directory_iterator(path, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
    give(it->path());
}

}  // namespace zorv
