// Archive targets and other paths built from settings and document values,
// made safe as file names.
#pragma once

#include <string>
#include <string_view>

namespace zorv {

// Characters a file name cannot hold become '_' (a drive's ':' stays), '\'
// becomes '/', blanks around separators and doubled separators go, and the
// name before the extension is trimmed. An ftp:// target is left as it is.
std::string SafePathName(std::string_view path);

}  // namespace zorv
