#include "common/files/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/files/file_lock.h"

namespace zorv {

namespace fs = std::filesystem;

// Read straight into a string of the file's size: a stream buffer copies a
// large file several times over.
std::optional<std::string> ReadWholeFile(const std::string& path) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return std::nullopt;
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return std::nullopt;
  struct stat st {};
  std::string text;
  // One byte more than the size, so that the end is seen without growing.
  std::size_t room = (::fstat(fd.get(), &st) == 0 && st.st_size > 0 ? static_cast<std::size_t>(st.st_size) : 0) + 1;
  std::size_t used = 0;
  while (true) {
    if (used == room) room *= 2;  // the file grew while being read
    text.resize(room);
    const ssize_t n = ::read(fd.get(), text.data() + used, room - used);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    used += static_cast<std::size_t>(n);
  }
  text.resize(used);
  return text;
}

bool WriteWholeFile(const std::string& path, const std::string& bytes) {
  std::error_code ec;
  const fs::path target(path);
  if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
  std::string tmpl = path + ".XXXXXX";
  UniqueFd fd(mkstemp(tmpl.data()));
  if (!fd.valid()) return false;
  // A replaced file keeps its permissions; a new one gets the usual ones.
  struct stat st {};
  ::fchmod(fd.get(), ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644);
  const bool written = WriteAll(fd.get(), bytes) && ::fsync(fd.get()) == 0;
  fd = UniqueFd();
  if (!written || std::rename(tmpl.c_str(), path.c_str()) != 0) {
    ::unlink(tmpl.c_str());
    return false;
  }
  return true;
}

bool SwapIntoPlace(const std::string& part, const std::string& target, std::string& error) {
  // Only a file is swapped out: whatever else is there, the rename says why not.
  struct stat st {};
  const bool fileThere = ::lstat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  if (fileThere && ::renameat2(AT_FDCWD, part.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0) {
    // `part` names what `target` held now.
    ::unlink(part.c_str());
    return true;
  }
  // No file to swap with, or a file system that cannot swap: a rename.
  if (std::rename(part.c_str(), target.c_str()) == 0) return true;
  error = std::strerror(errno);
  return false;
}

bool FileExists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(path, ec);
}

bool RemoveFile(const std::string& path) {
  std::error_code ec;
  std::filesystem::remove(path, ec);
  return !std::filesystem::exists(path, ec);
}

bool CopyFileOver(const std::string& from, const std::string& to) {
  std::error_code ec;
  return std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, ec) && !ec;
}

}  // namespace zorv
