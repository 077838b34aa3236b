// File masks as DOS reads them: "?" is one character, or none at the end of
// the name or before a dot; "." also matches the end of a name, so "*.*"
// takes names without an extension. Letters match in either case.
#pragma once

#include <string_view>

namespace zorv::backup {

bool MatchesDosMask(std::string_view mask, std::string_view name);

}  // namespace zorv::backup
