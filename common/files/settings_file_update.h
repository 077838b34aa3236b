// Writes some keys of a program's settings file and keeps the rest: other
// sections, and keys of the section that the writer does not know (a later
// version's, an administrator's), stay as they were. The file is written
// beside itself, readable by its owner only, and renamed over the old one,
// so a reader sees the old file or the new one, never half of either.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace zorv {

// `lines`: "key=value" lines, CR LF ended (as SettingsKeysText gives them);
// each replaces the section's line of its key (any letter case) in place,
// and keys not there yet are added at the section's end. The error text,
// empty when the file was written.
std::string UpdateSettingsFile(const std::string& path, std::string_view section, std::string_view lines);

// Rewrites a program's settings file from its current text (empty when there
// is none): `change` gives the new text, or nothing to leave the file alone.
// Every writer of one file takes the lock file beside it, so a window's Save
// and the engine's own rewrite never lose each other's keys. The error text,
// empty when the file was written or left alone.
std::string RewriteSettingsFile(const std::string& path,
                                const std::function<std::optional<std::string>(const std::string& old)>& change);

// The text UpdateSettingsFile writes, for an old text.
std::string UpdatedSettingsText(std::string_view old, std::string_view section, std::string_view lines);

}  // namespace zorv
