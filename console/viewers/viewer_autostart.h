// The client viewer's XDG autostart entry: every desktop session starts the
// viewer installed beside the main program. The console writes the entry
// into the system's autostart folder (SCRIVANEZORV_AUTOSTART_FOLDER moves it).
#pragma once

#include <optional>
#include <string>

#include "common/outcome.h"

namespace zorv {

inline constexpr const char* kViewerProgramName = "ScrivaneZORVView";

// /etc/xdg/autostart, or the folder SCRIVANEZORV_AUTOSTART_FOLDER names.
std::string AutostartFolder();
// The entry that starts `viewerPath`; nullopt for a path no entry can
// carry (a line break or another control character).
std::optional<std::string> ViewerAutostartEntry(const std::string& viewerPath);
// Writes the entry into `folder` as `<viewer name>.desktop`, by a temporary
// file renamed over the old one, so that a desktop never reads half an
// entry. Failed with the reason when it cannot be written.
Outcome WriteViewerAutostartEntry(const std::string& folder, const std::string& viewerPath);

}  // namespace zorv
