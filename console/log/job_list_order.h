// The order of the main log list when its "Submitted" column is sorted: by
// the time the text names (the system's short date and long time), not by
// its letters.
#pragma once

#include <string_view>

namespace zorv {

// Seconds since the epoch of a "Submitted" text in the process locale's
// "%x %X"; -1 when the text is no such time.
long long SubmittedSeconds(std::string_view text);
// Times first, in time order; texts that are no time after them, by text.
bool SubmittedBefore(std::string_view a, std::string_view b);

}  // namespace zorv
