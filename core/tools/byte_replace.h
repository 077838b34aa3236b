// The byte search-and-replace tool, in process:
//   -s<search> -r<replacement> [-i] [-o] [-f] <input> [<output>]
// Search and replacement are bytes; ":" followed by three decimal digits is
// one byte, "::" a colon. The output gets the input with every occurrence
// replaced; -o writes the result over the input. Without an output and
// without -o the occurrences are only counted.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zorv {

std::string DecodeGsarBytes(std::string_view text);

// Every occurrence, left to right, without overlaps; `count` receives how many.
std::string ReplaceBytes(std::string_view data, std::string_view search, std::string_view replacement,
                         bool ignoreCase, std::size_t& count);

struct ByteReplaceOutcome {
  bool Succeeded = false;
  std::string Messages;
};

ByteReplaceOutcome RunByteReplace(const std::vector<std::string>& args, const std::string& folder);

}  // namespace zorv
