// Dates as the captured-variable type "$d" stores them.
#pragma once

#include <string>
#include <string_view>

namespace zorv {

// yyyy-mm-dd, the fields read in the day, month and year order of
// `dateOrder` ("DMY", "M/D/Y", ...); month names of several languages are
// understood. A text that is no valid date is returned trimmed, and an
// order without D, M and Y returns the text as it is.
// True when day, month and year make a date of the calendar (February 29
// in leap years only; the year is taken as given).
bool IsValidDate(long long day, long long month, long long year);

std::string NormaliseDate(std::string_view date, std::string_view dateOrder);

}  // namespace zorv
