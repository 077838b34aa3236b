/*
 * Writes and finds marker lines that carry a number in a converter's output. Last takes the final
 * entry of All, so both agree on what counts as a report.
 */
#include "common/handover/converter_reports.h"

#include <charconv>

namespace zorv::reports {

std::string Line(std::string_view marker, long long number) {
  return std::string(marker) + std::to_string(number) + "\n";
}

std::vector<long long> All(std::string_view output, std::string_view marker) {
  std::vector<long long> numbers;
  for (std::size_t at = output.find(marker); at != std::string_view::npos; at = output.find(marker, at + 1)) {
    // Only at the start of a line: a message quoting the marker is no report.
    if (at > 0 && output[at - 1] != '\n') continue;
    const char* begin = output.data() + at + marker.size();
    long long number = 0;
    auto [end, ec] = std::from_chars(begin, output.data() + output.size(), number);
    // A marker without a number, or with one too large for long long, is skipped; "12abc" still
    // counts as 12.
    if (ec == std::errc() && end != begin) numbers.push_back(number);
  }
  return numbers;
}

std::optional<long long> Last(std::string_view output, std::string_view marker) {
  std::vector<long long> numbers = All(output, marker);
  if (numbers.empty()) return std::nullopt;
  return numbers.back();
}

}  // namespace zorv::reports
