// One place for the rules on paths: separators, Windows-form paths, and
// confinement of names that come from outside (documents, users, peers).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zorv {

// Joins with exactly one '/' between the parts.
std::string JoinPath(std::string_view folder, std::string_view name);
// The folder text with one trailing '/'.
std::string WithTrailingSlash(std::string_view folder);
// Turns '\' into '/': for relative names and paths already local. A path that
// arrives from outside (settings, tables, documents, hand-over files) goes
// through LocalPath (core/path_map.h), which also maps drives and shares.
std::string NativePath(std::string_view windowsOrNative);
// A single path component that cannot leave its parent: empty, "." and ".."
// and names made only of dots become "_", '/' and '\' and NUL become "_".
std::string ConfinedComponent(std::string_view name);
// `relative` resolved under `root`; nullopt when it is absolute or would
// leave `root` (through ".." or a symbolic link that points outside).
std::optional<std::string> ConfinedPath(std::string_view root, std::string_view relative);
// True when `path` (made absolute and normalised) lies inside `root`.
bool IsInsideFolder(std::string_view root, std::string_view path);

}  // namespace zorv
