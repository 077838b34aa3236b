// What a converter reports on standard output besides its own messages, one
// line each: the pages it made, the page limit that cut the job, a page of
// a PDF it could not read. Written by the PCL renderer and by the code the
// runner hands to Ghostscript; read by the tool runner.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorv::reports {

inline constexpr std::string_view kPages = "%%ZorvPages: ";
inline constexpr std::string_view kPageLimit = "%%ZorvPageLimit: ";
inline constexpr std::string_view kUnreadablePage = "%%ZorvBadPage: ";

// "<marker><number>\n".
std::string Line(std::string_view marker, long long number);

// The number of the last line with the marker; nullopt without one.
std::optional<long long> Last(std::string_view output, std::string_view marker);
// The numbers of every line with the marker, in order.
std::vector<long long> All(std::string_view output, std::string_view marker);

}  // namespace zorv::reports
