// What every fuzz target shares: its seed inputs, written at test time into
// a folder when the target is started with -zorv_write_seeds=<folder>, and a
// work folder for targets whose parser reads files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zorv::fuzz {

// File name and bytes of each seed.
using Seeds = std::vector<std::pair<std::string, std::string>>;

// Defined by each target: inputs that reach the interesting parts of its parser.
Seeds TargetSeeds();

// A folder of this process, made on first use and removed at exit.
const std::string& WorkFolder();

// The input as text.
inline std::string_view AsText(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// Splits an input at `separator` into at most `limit` parts: several
// arguments or fields out of one input.
std::vector<std::string> SplitInput(std::string_view input, char separator, std::size_t limit);

// Stops the process with a message when a property of the parser is broken,
// so that libFuzzer keeps the input as a crash.
void Check(bool holds, std::string_view what);

}  // namespace zorv::fuzz
