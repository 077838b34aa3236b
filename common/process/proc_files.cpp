/*
 * Reads a kernel file in chunks until read reports its end, and turns hexadecimal text into
 * numbers.
 */
#include "common/process/proc_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>

#include "common/files/file_lock.h"

namespace zorv {

std::string ReadProcFile(const char* path) {
  std::string text;
  UniqueFd fd(::open(path, O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return text;
  char chunk[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(chunk, static_cast<std::size_t>(n));
  }
  return text;
}

std::uintptr_t HexNumber(std::string_view text) {
  std::uintptr_t value = 0;
  // Parsing stops at the first character that is no hex digit: "1f-2f" gives 31.
  std::from_chars(text.data(), text.data() + text.size(), value, 16);
  return value;
}

}  // namespace zorv
