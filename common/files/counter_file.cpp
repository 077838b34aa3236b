#include "common/files/counter_file.h"

#include <unistd.h>

#include "common/files/file_lock.h"
#include "common/text/text_helpers.h"

namespace zorv {

std::optional<long long> AdvanceCounterFile(const std::string& path) {
  FileLock lock(path, FileLock::Mode::Exclusive, 10000);
  if (!lock.locked()) return std::nullopt;
  std::string text;
  char buffer[64];
  ::lseek(lock.fd(), 0, SEEK_SET);
  for (ssize_t n; (n = ::read(lock.fd(), buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
  std::string first = text.substr(0, text.find_first_of("\r\n"));
  const long long number = ToIntDef(Trim(first), 0) + 1;
  const std::string written = std::to_string(number);
  if (::ftruncate(lock.fd(), 0) != 0) return std::nullopt;
  ::lseek(lock.fd(), 0, SEEK_SET);
  if (!WriteAll(lock.fd(), written)) return std::nullopt;
  return number;
}

}  // namespace zorv
