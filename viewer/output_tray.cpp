/*
 * Copies, counts and empties the PDF to which jobs append, while those jobs may be running.
 * TrayCopy::Take and EmptyTrayPages each lock the tray first, count its pages under that lock and
 * then work on a private file, so the page count cannot shift between the check and the change for
 * writers that take the same lock. TrayLedger does no file work: told through Note what was
 * removed, it corrects the page counts of job records written earlier. Failures come back as text
 * or a failed Outcome.
 */
#include "viewer/output_tray.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include "common/files/file_lock.h"
#include "common/folder_names.h"
#include "common/files/path_rules.h"
#include "jobengine/output/output_target_lock.h"
#include "platform/desktop/desktop_windows.h"
#include "platform/pdf/pdf_operations.h"

namespace zorv {
namespace {

namespace fs = std::filesystem;

// A job holds the lock for one append; a longer wait means a stuck writer.
constexpr std::chrono::seconds kLockWait{30};
constexpr const char* kBusy = "The Output Tray is locked by a job";

// A new private file in `folder` ("<prefix>XXXXXX<suffix>"), closed.
std::optional<std::string> PrivateFile(const std::string& folder, const std::string& prefix,
                                       const std::string& suffix) {
  std::string name = JoinPath(folder, prefix + "XXXXXX" + suffix);
  // mkstemps fills in the X's in place, so the name must be writable, and it needs the suffix
  // length to find them. The file exists from here on, with access for its owner alone.
  const int fd = ::mkstemps(name.data(), static_cast<int>(suffix.size()));
  if (fd < 0) return std::nullopt;
  ::close(fd);
  return name;
}

// Pages from..to of `pdf` into `out`.
void CopyPages(const std::string& pdf, int from, int to, const std::string& out) {
  pdf::PageRange range;
  range.From.n = from;
  range.To.n = to;
  pdf::Cat({{pdf, ""}}, {range}, out, pdf::OutputOptions{});
}

// A reader may hold the file where the file system forbids removing it:
// its window is asked to close, and the last try comes a second later.
bool RemoveTrayFile(const std::string& tray) {
  std::error_code ec;
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (attempt == 1) CloseReaderWindow(false);
    if (attempt == 2) std::this_thread::sleep_for(std::chrono::seconds(1));
    // remove also returns false when there was no file; the second test counts that as done.
    if (fs::remove(tray, ec) || !fs::exists(tray, ec)) return true;
  }
  return false;
}

}  // namespace

std::string TrayPdfPath(const std::string& folder) {
  return JoinPath(JoinPath(folder, names::OutputTray), names::OutputPdf);
}

std::string TrayDocumentPath(const std::string& folder, const std::string& trayDocumentName) {
  const std::string fallback = JoinPath(JoinPath(folder, names::TemporaryDocuments), names::OutputPdf);
  const std::string relative = NativePath(trayDocumentName);
  // An empty name or one ending in a slash names a folder at best, not a file to write.
  if (relative.empty() || relative.back() == '/') return fallback;
  return ConfinedPath(folder, relative).value_or(fallback);
}

int PdfPageCount(const std::string& path) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return -1;
  try {
    // The PDF library throws on a file it cannot read; as -1 that falls under the callers' tests
    // for too few pages.
    return pdf::PageCount({path, ""});
  } catch (const std::exception&) {
    return -1;
  }
}

// Example: 2 of 5 pages were removed, so Removed is 2 and Until 5. A record of 4 stands for 2
// pages, one of 2 for none, one of 5 for 3. The record that equals Until clears the ledger, so
// asking for it again would give 5: ask once for each record, in the order written.
int TrayLedger::PagesOf(int recordPages) {
  if (Removed == 0) return recordPages;
  if (recordPages > Until) {
    // Written after the removal: counted from what was left.
    *this = {};
    return recordPages;
  }
  const int pages = recordPages - Removed;
  if (recordPages == Until) *this = {};
  return std::max(pages, 0);
}

void TrayLedger::Note(int removed, int held) {
  if (removed >= held) {
    *this = {};
    return;
  }
  // `held` counts what earlier removals left; adding Removed turns it back into the records'
  // count, so this must come before Removed grows. After 2 of 5 pages went, removing 1 of the
  // remaining 3 gives Until 5 and Removed 3.
  Until = held + Removed;
  Removed += removed;
}

std::optional<TrayCopy> TrayCopy::Take(const std::string& folder, int pages, std::string& failure) {
  const std::string tray = TrayPdfPath(folder);
  const std::optional<FileLock> lock = LockOutputFile(tray, kLockWait);
  if (!lock) {
    failure = kBusy;
    return std::nullopt;
  }
  const int held = PdfPageCount(tray);
  if (held <= 0) {
    failure = "The Output Tray holds no readable PDF";
    return std::nullopt;
  }
  std::optional<std::string> file = PrivateFile(folder, ".zorv-tray-", ".pdf");
  if (!file) {
    failure = "No copy of the Output Tray can be made in " + folder;
    return std::nullopt;
  }
  TrayCopy copy;
  // The object owns the file before anything is copied, so a failed copy is deleted by the
  // destructor on return.
  copy.path_ = *file;
  // Of a tray of 5 pages, asking for 3 gives 3; asking for 0 or 9 gives 5.
  copy.pages_ = pages <= 0 || pages >= held ? held : pages;
  try {
    if (copy.pages_ == held) {
      // Overwriting is needed because PrivateFile has already created the target.
      const Outcome copied = CopyPdf(tray, copy.path_, true);
      if (copied.failed()) throw std::runtime_error(copied.Failure);
    } else {
      CopyPages(tray, 1, copy.pages_, copy.path_);
      ::chmod(copy.path_.c_str(), 0600);
    }
  } catch (const std::exception& e) {
    failure = "The Output Tray could not be copied (" + std::string(e.what()) + ")";
    return std::nullopt;
  }
  return copy;
}

TrayCopy::~TrayCopy() {
  std::error_code ec;
  // The move constructor empties the path of the object it takes from, so just one object deletes
  // the file.
  if (!path_.empty()) fs::remove(path_, ec);
}

TrayEmptied EmptyTrayPages(const std::string& folder, int pages) {
  TrayEmptied result;
  const std::string tray = TrayPdfPath(folder);
  const std::optional<FileLock> lock = LockOutputFile(tray, kLockWait);
  if (!lock) {
    result.Failure = kBusy;
    return result;
  }
  std::error_code ec;
  if (!fs::exists(tray, ec)) {
    result.Done = true;
    return result;
  }
  // An unreadable tray counts as -1, which is not above `pages`, and so goes as a whole.
  result.Held = PdfPageCount(tray);
  // A damaged tray holds nothing to keep.
  if (pages <= 0 || result.Held <= pages) {
    result.Done = RemoveTrayFile(tray);
    if (!result.Done) result.Failure = "The Output Tray could not be removed";
    return result;
  }
  // The remainder is made in the tray's own folder so that the rename below stays on one file
  // system.
  const std::string trayFolder = fs::path(tray).parent_path().string();
  std::optional<std::string> rest = PrivateFile(trayFolder, ".Output.pdf.rest-", "");
  if (!rest) {
    result.Failure = "No file can be made in " + trayFolder;
    return result;
  }
  try {
    // Removing 2 of 5 pages copies pages 3 to 5, and Left becomes 3.
    CopyPages(tray, pages + 1, result.Held, *rest);
  } catch (const std::exception& e) {
    fs::remove(*rest, ec);
    result.Failure = "The Output Tray could not be rewritten (" + std::string(e.what()) + ")";
    return result;
  }
  // Jobs go on appending to the file as they found it: a tray of another
  // account (the jobs') keeps its owner and permissions by being rewritten
  // in place; the viewer's own is replaced in one step.
  struct stat st {};
  const bool own = ::stat(tray.c_str(), &st) == 0 && st.st_uid == ::geteuid();
  std::string why;
  if (own) {
    ::chmod(rest->c_str(), st.st_mode & 07777);
    // The mode was copied first, so the tray does not appear under its name with the private
    // file's narrower access.
    fs::rename(*rest, tray, ec);
    if (ec) why = ec.message();
  } else if (Outcome copied = CopyPdf(*rest, tray, true); copied.failed()) {
    why = copied.Failure;
  }
  // After a rename this name is already gone and nothing happens; after a copy or a failure it
  // clears the leftover.
  fs::remove(*rest, ec);
  if (!why.empty()) {
    result.Failure = "The Output Tray could not be replaced (" + why + ")";
    return result;
  }
  result.Done = true;
  result.Left = result.Held - pages;
  return result;
}

Outcome CopyPdf(const std::string& from, const std::string& to, bool overwrite) {
  // Opened before the target, so a missing source neither creates nor empties `to`.
  UniqueFd in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
  if (!in.valid()) return Outcome::Failed(std::strerror(errno));
  // A new file as the user makes files, not with the tray's permissions.
  UniqueFd out(::open(to.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (overwrite ? O_TRUNC : O_EXCL), 0666));
  if (!out.valid()) return Outcome::Failed(std::strerror(errno));
  char buffer[1 << 16];
  while (true) {
    const ssize_t n = ::read(in.get(), buffer, sizeof buffer);
    if (n == 0) return {};
    if (n < 0 && errno == EINTR) continue;
    // The test for a negative count comes first, so the cast to size_t sees positive counts.
    if (n < 0 || !WriteAll(out.get(), std::string_view(buffer, static_cast<std::size_t>(n)))) {
      return Outcome::Failed(std::strerror(errno));
    }
  }
}

}  // namespace zorv
