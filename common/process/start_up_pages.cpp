/*
 * Walks /proc/self/smaps and has the kernel drop the resident pages of mappings that still match
 * their file. A header line opens a Mapping, the field lines after it fill it in, and the next
 * header hands it to LetGoOf. The sizes of the mappings let go of add up to the result.
 */
#include "common/process/start_up_pages.h"

#include <sys/mman.h>

#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/process/proc_files.h"

namespace zorv {
namespace {

// The number of a field line such as "Anonymous:      12 kB" or "Threads:\t1".
std::size_t FieldNumber(std::string_view line) {
  const std::size_t colon = line.find(':');
  const std::size_t at = line.find_first_not_of(" \t", colon + 1);
  std::size_t value = 0;
  if (at != std::string_view::npos) std::from_chars(line.data() + at, line.data() + line.size(), value);
  return value;
}

bool OnlyThread() {
  const std::string status = ReadProcFile("/proc/self/status");
  const std::size_t at = status.find("\nThreads:");
  // The search starts at a newline to match a whole field name; a text without the field counts as
  // not alone.
  return at != std::string::npos && FieldNumber(std::string_view(status).substr(at + 1)) == 1;
}

struct Mapping {
  std::uintptr_t start = 0, end = 0;
  bool candidate = false;  // read-only, private, of a file
  std::size_t residentKiB = 0, copiedKiB = 0;
  bool locked = false;
};

std::size_t LetGoOf(const Mapping& m) {
  // Locked pages are passed over because madvise refuses MADV_DONTNEED on them.
  if (!m.candidate || m.copiedKiB != 0 || m.locked || m.residentKiB == 0) return 0;
  if (::madvise(reinterpret_cast<void*>(m.start), m.end - m.start, MADV_DONTNEED) != 0) return 0;
  return m.residentKiB << 10;
}

}  // namespace

std::size_t LetGoOfStartUpPages() {
  if (!OnlyThread()) return 0;
  const std::string smaps = ReadProcFile("/proc/self/smaps");
  std::size_t released = 0;
  Mapping m;
  std::string_view rest(smaps);
  while (!rest.empty()) {
    const std::size_t eol = rest.find('\n');
    const std::string_view line = rest.substr(0, eol);
    rest = eol == std::string_view::npos ? std::string_view() : rest.substr(eol + 1);
    const std::size_t dash = line.find('-');
    const std::size_t space = line.find(' ');
    // In a header the dash and first space come before any colon, as in "7f00-7f10 r--p 00000000
    // 08:01"; "Rss: 12 kB" has no dash.
    if (dash != std::string_view::npos && space != std::string_view::npos && dash < space &&
        line.find(':') > space) {
      // "start-end perms offset dev inode path": a new mapping begins.
      released += LetGoOf(m);
      m = Mapping{};
      m.start = HexNumber(line.substr(0, dash));
      m.end = HexNumber(line.substr(dash + 1, space - dash - 1));
      const std::string_view perms = line.substr(space + 1, 4);
      const std::size_t path = line.find(" /");
      // "r--p" and "r-xp" with a path qualify; "rw-p" and "r--s" do not.
      m.candidate = perms.size() == 4 && perms[1] == '-' && perms[3] == 'p' && path != std::string_view::npos;
    } else if (line.rfind("Rss:", 0) == 0) {
      m.residentKiB = FieldNumber(line);
    } else if (line.rfind("Anonymous:", 0) == 0) {
      m.copiedKiB = FieldNumber(line);
    } else if (line.rfind("VmFlags:", 0) == 0) {
      m.locked = line.find(" lo") != std::string_view::npos;
    }
  }
  // No header follows the last mapping, so it is handed over here.
  released += LetGoOf(m);
  return released;
}

}  // namespace zorv
