// Counter files: a plain decimal number, advanced under the file's lock so
// that two job processes never take the same number.
#pragma once

#include <optional>
#include <string>

namespace zorv {

// Reads the number (missing or not a number: 0), writes it plus one and
// returns that; nullopt when the file cannot be opened, locked or written.
std::optional<long long> AdvanceCounterFile(const std::string& path);

}  // namespace zorv
