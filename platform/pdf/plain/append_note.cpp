#include "platform/pdf/plain/append_note.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "common/files/file_lock.h"
#include "platform/pdf/pdf_operations.h"
#include "platform/pdf/plain/pdf_words.h"

namespace zorv::pdf {
namespace {

namespace fs = std::filesystem;

// Both libraries that append link this file, and the PDF library links
// nothing of common but its headers: its own loop over write().
bool WriteEvery(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool XrefTableAt(int fd, long long offset) { return offset >= 0 && ReadFileAt(fd, offset, 4) == "xref"; }

// The note holds the file's length and its inode: a file replaced meanwhile
// (a viewer that emptied the tray) is not the one the note speaks of.
void WriteNote(const std::string& note, off_t length, ino_t inode) {
  UniqueFd fd(::open(note.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  if (!fd.valid() || !WriteEvery(fd.get(), std::to_string(length) + " " + std::to_string(inode) + "\n"))
    throw PdfError("Cannot write " + note + ": " + std::strerror(errno));
}

void RemoveNote(const std::string& note) {
  std::error_code ec;
  fs::remove(note, ec);
}

}  // namespace

std::string AppendNotePath(const std::string& target) {
  const fs::path p(target);
  return (p.parent_path() / ("." + p.filename().string() + ".append")).string();
}

bool RecoverInterruptedAppend(const std::string& target) {
  const std::string note = AppendNotePath(target);
  std::string text;
  {
    UniqueFd in(::open(note.c_str(), O_RDONLY | O_CLOEXEC));
    if (!in.valid()) return false;
    text = ReadFileAt(in.get(), 0, 64);
  }
  bool cut = false;
  const auto length = NumberAfter(text, 0);
  const std::size_t blank = text.find(' ');
  const auto inode = blank == std::string::npos ? std::nullopt : NumberAfter(text, blank);
  UniqueFd fd(::open(target.c_str(), O_RDWR | O_CLOEXEC));
  struct stat st {};
  if (length && inode && *length >= 0 && fd.valid() && ::fstat(fd.get(), &st) == 0 &&
      static_cast<long long>(st.st_ino) == *inode && st.st_size > *length) {
    // A finished update ends with its own cross-reference; anything else is cut off.
    const off_t from = st.st_size > static_cast<off_t>(kTailWindow) ? st.st_size - static_cast<off_t>(kTailWindow) : 0;
    const auto xref = FinalStartXref(ReadFileAt(fd.get(), from, static_cast<std::size_t>(st.st_size - from)));
    const bool finished = xref && *xref >= *length && XrefTableAt(fd.get(), *xref);
    if (!finished) cut = ::ftruncate(fd.get(), static_cast<off_t>(*length)) == 0;
  }
  RemoveNote(note);
  return cut;
}

bool WriteUpdateBehind(const std::string& target, off_t base, ino_t inode, std::string_view tail) {
  const std::string note = AppendNotePath(target);
  WriteNote(note, base, inode);
  UniqueFd write(::open(target.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
  struct stat now {};
  if (!write.valid() || ::fstat(write.get(), &now) != 0 || now.st_size != base) {
    RemoveNote(note);
    return false;
  }
  if (!WriteEvery(write.get(), tail)) {
    const std::string error = std::strerror(errno);
    const bool restored = ::ftruncate(write.get(), base) == 0;
    if (restored) RemoveNote(note);
    throw PdfError("Cannot write " + target + ": " + error);
  }
  write = UniqueFd();
  RemoveNote(note);
  return true;
}

}  // namespace zorv::pdf
