#include "core/settings/secret_stores.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <set>

#include "common/folder_names.h"
#include "common/files/path_rules.h"
#include "common/text/text_helpers.h"
#include "common/files/file_lock.h"
#include "core/log/job_log.h"

namespace zorv {
namespace {

namespace fs = std::filesystem;

struct FolderOwner {
  uid_t uid = 0;
  gid_t gid = 0;
  bool known = false;
};

FolderOwner OwnerOfFolder(const std::string& folder) {
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) return {};
  return {st.st_uid, st.st_gid, true};
}

std::string OctalMode(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

// Stores by name: every INI and XML file of a data folder, the users table
// in either form, and the storage-mode file.
bool IsStoreName(const std::string& name) {
  const std::string lower = ToLower(name);
  return EndsWithIgnoreCase(lower, ".ini") || EndsWithIgnoreCase(lower, ".xml") || EndsWithIgnoreCase(lower, "users.txt") ||
         lower == names::StorageModeFileName;
}

void AddStoresOf(const std::string& folder, std::set<std::string>& files) {
  std::error_code ec;
  for (const fs::path& dir : {fs::path(folder), fs::path(folder) / "Backup"}) {
    for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
      if (it->is_regular_file(ec) && !it->is_symlink(ec) && IsStoreName(it->path().filename().string()))
        files.insert(it->path().string());
    ec.clear();
  }
}

}  // namespace

mode_t SecretStoreMode(mode_t mode, gid_t group, gid_t jobGroup) {
  return (mode & 0600) | (group == jobGroup ? (mode & 0040) : 0);
}

bool PrepareSecretStore(const std::string& path, const std::string& programFolder) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0) {
    KeepSecretStore(path, programFolder);
    return false;
  }
  std::error_code ec;
  fs::create_directories(fs::path(path).parent_path(), ec);
  UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!fd.valid()) return false;
  fd = UniqueFd();
  KeepSecretStore(path, programFolder);
  return true;
}

void KeepSecretStore(const std::string& path, const std::string& programFolder) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  struct stat st {};
  if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  const FolderOwner job = OwnerOfFolder(programFolder);
  mode_t mode = st.st_mode & 07777;
  // A store written by another account than the job account goes to the
  // job account's group, which then reads it.
  if (job.known && st.st_uid != job.uid && st.st_uid != 0 && st.st_gid != job.gid &&
      ::fchown(fd.get(), static_cast<uid_t>(-1), job.gid) == 0) {
    st.st_gid = job.gid;
    mode |= 0040;
  }
  const mode_t secret = SecretStoreMode(mode, st.st_gid, job.known ? job.gid : static_cast<gid_t>(-1));
  if (secret != (st.st_mode & 07777)) (void)::fchmod(fd.get(), secret);
}

std::vector<std::string> SecretStoreFiles(const Process& rt) {
  std::set<std::string> files;
  std::set<std::string> roots{rt.folders.ProgramFolder};
  if (!rt.folders.DataRoot.empty()) roots.insert(rt.folders.DataRoot);
  for (const std::string& root : roots) {
    if (root.empty()) continue;
    for (std::string_view data : {names::ZorvData, names::ZorvData1}) AddStoresOf(JoinPath(root, data), files);
  }
  std::error_code ec;
  const std::string candidates[] = {
      JoinPath(JoinPath(rt.folders.ProgramFolder, names::SetupFolder), names::SetupUserFileName),
      JoinPath(JoinPath(rt.settings.text(S::UserPath_Text), names::CommonUserFolder), names::LoginFileName),
  };
  for (const std::string& file : candidates)
    if (!rt.folders.ProgramFolder.empty() && fs::is_regular_file(fs::symlink_status(file, ec))) files.insert(file);
  return {files.begin(), files.end()};
}

std::vector<std::string> TightenSecretStores(Process& rt) {
  std::vector<std::string> tightened;
  const FolderOwner job = OwnerOfFolder(rt.folders.ProgramFolder);
  for (const std::string& file : SecretStoreFiles(rt)) {
    struct stat st {};
    if (::lstat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    const mode_t mode = st.st_mode & 07777;
    const mode_t secret = SecretStoreMode(mode, st.st_gid, job.known ? job.gid : static_cast<gid_t>(-1));
    if (secret == mode) continue;
    if (::chmod(file.c_str(), secret) != 0) {
      WriteLog(rt, "Warning: settings file " + file + " is readable by other accounts (mode " + OctalMode(mode) +
                       ") and cannot be protected", LogNormal);
      continue;
    }
    WriteLog(rt, "Settings file " + file + " was readable by other accounts (mode " + OctalMode(mode) +
                     "): now mode " + OctalMode(secret), LogNormal);
    tightened.push_back(file);
  }
  return tightened;
}

}  // namespace zorv
