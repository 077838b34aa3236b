/*
 * Reads a listed time as seconds, so that rows sort by time.
 */
#include "console/log/job_list_order.h"

#include <ctime>
#include <string>

namespace zorv {

long long SubmittedSeconds(std::string_view text) {
  const std::string copy(text);
  std::tm tm{};
  // Leaves it to mktime whether summer time applies.
  tm.tm_isdst = -1;
  const char* end = ::strptime(copy.c_str(), "%x %X", &tm);
  // Text left over after the time counts as a failure.
  if (!end || *end != '\0') return -1;
  return static_cast<long long>(std::mktime(&tm));
}

bool SubmittedBefore(std::string_view a, std::string_view b) {
  const long long ta = SubmittedSeconds(a), tb = SubmittedSeconds(b);
  if (ta >= 0 && tb >= 0) return ta < tb;
  if ((ta >= 0) != (tb >= 0)) return ta >= 0;
  return a < b;
}

}  // namespace zorv
