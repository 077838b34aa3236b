/*
 * Puts a file into a folder under the first name of a numbered series that is still free. Copying
 * makes a temporary in that folder and claims a name for it, while moving claims a name for the
 * source itself. Both go through FirstFreeName, which tries candidates until one is taken or an
 * error ends the search.
 */
#include "common/files/unique_names.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "common/files/file_lock.h"
#include "common/files/path_rules.h"
#include "common/files/temporary_files.h"

namespace zorv {
namespace {

namespace fs = std::filesystem;

constexpr int kMostTries = 100000;

// Number 1 is the plain name: "Fax" and ".pdf" give "Fax.pdf", then "Fax-2.pdf" for n = 2.
std::string Candidate(const std::string& folder, const std::string& stem, const std::string& extension, int n) {
  return JoinPath(folder, n == 1 ? stem + extension : stem + "-" + std::to_string(n) + extension);
}

// Busy sends the search on to the next number; Failed stops it.
enum class Claim { Taken, Busy, Failed };

// Links the complete temporary under the name; where links are not
// supported, creates the name exclusively and renames the temporary over it.
Claim ClaimName(const std::string& temporary, const std::string& name, std::string& error) {
  if (::link(temporary.c_str(), name.c_str()) == 0) return Claim::Taken;
  if (errno == EEXIST) return Claim::Busy;
  // These errors mean that no further link can be made here, so the exclusive create takes over.
  // Others, such as EXDEV for a source on another file system, are final.
  if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP && errno != EMLINK) {
    error = std::strerror(errno);
    return Claim::Failed;
  }
  UniqueFd fd(::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
  if (!fd.valid()) {
    if (errno == EEXIST) return Claim::Busy;
    error = std::strerror(errno);
    return Claim::Failed;
  }
  // The name now holds this call's own empty file, so the rename overwrites no other job's
  // document. If it fails, that placeholder has to go.
  if (std::rename(temporary.c_str(), name.c_str()) != 0) {
    error = std::strerror(errno);
    ::unlink(name.c_str());
    return Claim::Failed;
  }
  return Claim::Taken;
}

std::optional<std::string> FirstFreeName(const std::string& file, const std::string& folder, const std::string& stem,
                                         const std::string& extension, std::string& error) {
  for (int n = 1; n <= kMostTries; ++n) {
    const std::string name = Candidate(folder, stem, extension, n);
    const Claim claim = ClaimName(file, name, error);
    if (claim == Claim::Taken) return name;
    if (claim == Claim::Failed) return std::nullopt;
  }
  error = "no free name";
  return std::nullopt;
}

}  // namespace

std::optional<std::string> CopyUnderUniqueName(const std::string& from, const std::string& folder,
                                               const std::string& stem, const std::string& extension,
                                               std::string& error) {
  // Made in the destination folder because neither a link nor a rename crosses file systems.
  const std::string temporary = TemporaryBeside(Candidate(folder, stem, extension, 1));
  std::error_code ec;
  if (!fs::copy_file(from, temporary, fs::copy_options::overwrite_existing, ec) || ec) {
    error = ec ? ec.message() : std::string("nothing copied");
    fs::remove(temporary, ec);
    return std::nullopt;
  }
  std::optional<std::string> written = FirstFreeName(temporary, folder, stem, extension, error);
  // After a link this drops the second name of the same file; after a rename there is nothing left
  // to remove, which is no error.
  fs::remove(temporary, ec);
  return written;
}

std::optional<std::string> MoveUnderUniqueName(const std::string& from, const std::string& folder,
                                               const std::string& stem, const std::string& extension,
                                               std::string& error) {
  // A link leaves the old name to remove; the rename of file systems
  // without links has already taken it.
  std::optional<std::string> moved = FirstFreeName(from, folder, stem, extension, error);
  // Only once a name is claimed, as until then `from` is the only copy.
  if (moved) ::unlink(from.c_str());
  return moved;
}

}  // namespace zorv
