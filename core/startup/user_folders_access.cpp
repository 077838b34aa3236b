#include "core/startup/user_folders_access.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <acl/libacl.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "common/files/file_lock.h"

namespace zorv {
namespace {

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

// What a folder holds when it is already closed, in the form the kernel
// gives its lists (system.posix_acl_*: a version, then tag, permissions and
// id an entry). A job closes the whole tree each time, and on a virtual
// machine every system call counts: a folder that holds this is checked by
// a read or two on its descriptor, without a path walk or a parse. Anything
// else goes to the full check, which writes only what differs.
struct ClosedForm {
  std::string Text;        // as acl_from_text reads it
  std::string Extended;    // the access and default list with the account; empty without one
};

void PutLittleEndian(std::string& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

ClosedForm ClosedFormOf(std::optional<uid_t> user) {
  ClosedForm form{AclText(user), {}};
  if (!user) return form;
  constexpr std::uint32_t kVersion = 2, kNoId = 0xFFFFFFFF;
  // Sorted by tag, as the kernel keeps them: owner, user, group, mask, other.
  const struct {
    std::uint16_t tag, perm;
    std::uint32_t id;
  } entries[] = {{0x01, 7, kNoId}, {0x02, 7, *user}, {0x04, 0, kNoId}, {0x10, 7, kNoId}, {0x20, 0, kNoId}};
  PutLittleEndian(form.Extended, kVersion, 4);
  for (const auto& e : entries) {
    PutLittleEndian(form.Extended, e.tag, 2);
    PutLittleEndian(form.Extended, e.perm, 2);
    PutLittleEndian(form.Extended, e.id, 4);
  }
  return form;
}

// The list `name` of the open folder as it stands. One that cannot be read
// is left to the full check.
enum class ListRead { Absent, Present, Unreadable };
ListRead ReadList(int fd, const char* name, std::string& out) {
  char buffer[256];
  const ssize_t n = ::fgetxattr(fd, name, buffer, sizeof buffer);
  if (n < 0) return errno == ENODATA ? ListRead::Absent : ListRead::Unreadable;
  out.assign(buffer, static_cast<std::size_t>(n));
  return ListRead::Present;
}

// Whether the open folder carries either list at all: one call where the
// owner's access alone is wanted. nullopt when the names cannot be read.
std::optional<bool> HasAnyList(int fd) {
  char names[1024];
  const ssize_t n = ::flistxattr(fd, names, sizeof names);
  if (n < 0) return std::nullopt;
  for (std::string_view rest(names, static_cast<std::size_t>(n)); !rest.empty();) {
    const std::string_view name = rest.substr(0, rest.find('\0'));
    if (name == "system.posix_acl_access" || name == "system.posix_acl_default") return true;
    rest.remove_prefix(std::min(rest.size(), name.size() + 1));
  }
  return false;
}

bool HoldsClosedForm(int fd, const struct stat& st, const ClosedForm& form) {
  if (form.Extended.empty())  // the owner's alone: in the mode bits, no default
    return (st.st_mode & 0777) == 0700 && HasAnyList(fd) == false;
  std::string access, defaults;
  return ReadList(fd, "system.posix_acl_access", access) == ListRead::Present && access == form.Extended &&
         ReadList(fd, "system.posix_acl_default", defaults) == ListRead::Present && defaults == form.Extended;
}

// File systems whose folders count their subfolders in the link count (two
// and one a subfolder): a folder with two links has none, and its entries
// need not be read. Elsewhere (btrfs counts one) every folder is read.
bool CountsSubfolders(int fd) {
  struct statfs fs{};
  if (::fstatfs(fd, &fs) != 0) return false;
  switch (static_cast<unsigned long>(fs.f_type)) {
    case 0xEF53:      // ext2, ext3, ext4
    case 0x58465342:  // xfs
    case 0x01021994:  // tmpfs
      return true;
    default:
      return false;
  }
}

// The names of the folders in the open folder `fd`, links left out.
std::vector<std::string> SubfolderNames(int fd) {
  std::vector<std::string> names;
  alignas(8) char buffer[8192];
  for (;;) {
    const long n = ::syscall(SYS_getdents64, fd, buffer, sizeof buffer);
    if (n <= 0) break;
    for (long at = 0; at < n;) {
      const auto* entry = reinterpret_cast<const struct dirent64*>(buffer + at);
      at += entry->d_reclen;
      const std::string_view name(entry->d_name);
      if (name == "." || name == "..") continue;
      unsigned char type = entry->d_type;
      if (type == DT_UNKNOWN) {
        struct stat st{};
        if (::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) type = DT_DIR;
      }
      if (type == DT_DIR) names.emplace_back(name);
    }
  }
  return names;
}

struct TreeWalk {
  const ClosedForm& form;
  bool withDefault;
  bool countsSubfolders;
  Outcome outcome;
};

// Deep enough for any tree a job or a viewer makes; a deeper one (made by
// hand) is closed to this depth.
constexpr int kDeepestFolder = 64;

// `fd` is the open folder at `path`: it is closed, then the folders below
// it, each opened from its parent and never through a link, so nothing
// outside the tree changes even while it is being changed.
void CloseOpenFolder(TreeWalk& walk, int fd, std::string& path, int depth) {
  struct stat st{};
  if (::fstat(fd, &st) != 0) return;
  if (!HoldsClosedForm(fd, st, walk.form)) walk.outcome = Apply(path, walk.form.Text, walk.withDefault);
  if (walk.outcome.failed() || depth >= kDeepestFolder) return;
  if (walk.countsSubfolders && st.st_nlink == 2) return;
  for (const std::string& name : SubfolderNames(fd)) {
    const UniqueFd child(::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!child.valid()) continue;  // gone, a link, or not ours to enter
    const std::size_t length = path.size();
    path += '/';
    path += name;
    CloseOpenFolder(walk, child.get(), path, depth + 1);
    path.resize(length);
    if (walk.outcome.failed()) return;
  }
}

}  // namespace

Outcome CloseUserFolder(const std::string& folder, const std::string& account) {
  const std::optional<uid_t> user = LocalAccount(account);
  struct stat st{};
  if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return Outcome::Failed("no folder " + folder);
  // Only its owner can change who enters a folder: one the user's viewer
  // made stays as it is, the viewer one the job made.
  if (st.st_uid != ::geteuid() && ::geteuid() != 0) return {};
  const UniqueFd top(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!top.valid()) return Outcome::Failed("cannot open " + folder + ": " + std::strerror(errno));
  // The folders jobs made before are closed too: the user empties them.
  const ClosedForm form = ClosedFormOf(user);
  TreeWalk walk{form, user.has_value(), CountsSubfolders(top.get()), {}};
  std::string path = folder;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  CloseOpenFolder(walk, top.get(), path, 0);
  return walk.outcome;
}

}  // namespace zorv
