#include "core/startup/user_folders_access.h"

#include <pwd.h>
#include <acl/libacl.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace zorv {
namespace {

namespace fs = std::filesystem;

std::optional<uid_t> LocalAccount(const std::string& name) {
  if (name.empty()) return std::nullopt;
  std::vector<char> buffer(16384);
  passwd entry{}, *found = nullptr;
  if (::getpwnam_r(name.c_str(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found) return std::nullopt;
  return found->pw_uid;
}

struct AclFree {
  void operator()(void* acl) const { ::acl_free(acl); }
};

// The numeric id, so that no account name is ever read as ACL text.
std::string AclText(std::optional<uid_t> user) {
  if (!user) return "u::rwx,g::---,o::---";
  return "u::rwx,u:" + std::to_string(*user) + ":rwx,g::---,m::rwx,o::---";
}

// Reading a list costs far less than writing one (a write changes the
// inode and goes through the journal), and a job closes the whole tree each
// time: only a folder whose list differs is written.
bool Holds(const std::string& folder, acl_type_t type, acl_t wanted) {
  const std::unique_ptr<void, AclFree> current(::acl_get_file(folder.c_str(), type));
  return current && ::acl_cmp(static_cast<acl_t>(current.get()), wanted) == 0;
}

bool HasDefault(const std::string& folder) {
  const std::unique_ptr<void, AclFree> current(::acl_get_file(folder.c_str(), ACL_TYPE_DEFAULT));
  return !current || ::acl_entries(static_cast<acl_t>(current.get())) != 0;
}

Outcome Apply(const std::string& folder, const std::string& text, bool withDefault) {
  const std::unique_ptr<void, AclFree> acl(::acl_from_text(text.c_str()));
  if (!acl) return Outcome::Failed("cannot build the access list for " + folder);
  const acl_t wanted = static_cast<acl_t>(acl.get());
  if (!Holds(folder, ACL_TYPE_ACCESS, wanted) && ::acl_set_file(folder.c_str(), ACL_TYPE_ACCESS, wanted) != 0)
    return Outcome::Failed("cannot set the access list of " + folder + ": " + std::strerror(errno));
  const bool defaulted = withDefault ? Holds(folder, ACL_TYPE_DEFAULT, wanted) ||
                                           ::acl_set_file(folder.c_str(), ACL_TYPE_DEFAULT, wanted) == 0
                                     : !HasDefault(folder) || ::acl_delete_def_file(folder.c_str()) == 0;
  if (!defaulted)
    return Outcome::Failed("cannot set the default access list of " + folder + ": " + std::strerror(errno));
  return {};
}

}  // namespace

Outcome CloseUserFolder(const std::string& folder, const std::string& account) {
  const std::optional<uid_t> user = LocalAccount(account);
  const std::string text = AclText(user);
  std::error_code ec;
  if (!fs::is_directory(fs::symlink_status(folder, ec))) return Outcome::Failed("no folder " + folder);
  // Only its owner can change who enters a folder: one the user's viewer
  // made stays as it is, the viewer one the job made.
  struct stat st{};
  if (::lstat(folder.c_str(), &st) != 0 || (st.st_uid != ::geteuid() && ::geteuid() != 0)) return {};
  Outcome outcome = Apply(folder, text, user.has_value());
  // The folders jobs made before: the user empties them too. Links are not
  // followed, so nothing outside the folder changes.
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && !outcome.failed() && it != end; it.increment(ec))
    if (it->is_directory(ec) && !it->is_symlink(ec)) outcome = Apply(it->path().string(), text, user.has_value());
  return outcome;
}

}  // namespace zorv
