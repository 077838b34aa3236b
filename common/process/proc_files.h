// Reading the kernel's files about this process (/proc/self/...).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zorv {

// The whole of a /proc file, read before anything it describes changes;
// empty when it cannot be read.
std::string ReadProcFile(const char* path);

// A hexadecimal number as /proc writes addresses; 0 when there is none.
std::uintptr_t HexNumber(std::string_view text);

}  // namespace zorv
