#include "console/viewers/user_folder_entries.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/files/file_lock.h"
#include "common/folder_names.h"
#include "common/files/path_rules.h"
#include "common/text/text_helpers.h"

namespace zorv {
namespace {

// The folder itself, never a link to one.
UniqueFd OpenFolder(const std::string& folder) {
  return UniqueFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

}  // namespace

std::vector<UserFolderEntry> ListUserFolders(const std::string& root, bool skipSetupClients) {
  std::vector<UserFolderEntry> folders;
  UniqueFd fd = OpenFolder(root);
  if (!fd.valid()) return folders;
  DIR* dir = ::fdopendir(fd.release());
  if (!dir) return folders;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.empty() || name[0] == '.') continue;
    if (skipSetupClients && ToLower(name).find("setupclient.exe") != std::string::npos) continue;
    struct stat st {};
    if (::fstatat(::dirfd(dir), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode)) continue;
    folders.push_back({name, JoinPath(root, name)});
  }
  ::closedir(dir);
  return folders;
}

bool ViewerLockHeldIn(const std::string& folder, const std::string& lockName) {
  const UniqueFd dir = OpenFolder(folder);
  if (!dir.valid()) return false;
  // Non-blocking: a FIFO left under the lock's name must not hold the console.
  const UniqueFd lock(::openat(dir.get(), lockName.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat st {};
  if (!lock.valid() || ::fstat(lock.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  if (::flock(lock.get(), LOCK_EX | LOCK_NB) == 0) {
    ::flock(lock.get(), LOCK_UN);
    return false;
  }
  return errno == EWOULDBLOCK;
}

Outcome WriteTerminateMarker(const std::string& folder) {
  const UniqueFd dir = OpenFolder(folder);
  if (!dir.valid()) return Outcome::Failed(std::strerror(errno));
  const std::string name(names::TerminateMarkerName);
  const UniqueFd marker(
      ::openat(dir.get(), name.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644));
  if (!marker.valid()) return Outcome::Failed(std::strerror(errno));
  struct stat st {};
  if (::fstat(marker.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1) {
    return Outcome::Failed("not a file of its own");
  }
  if (::ftruncate(marker.get(), 0) != 0 || !WriteAll(marker.get(), " ")) return Outcome::Failed(std::strerror(errno));
  return {};
}

}  // namespace zorv
