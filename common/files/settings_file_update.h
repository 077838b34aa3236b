// Writes some keys of a program's settings file and keeps the rest: other
// sections, and keys of the section that the writer does not know (a later
// version's, an administrator's), stay as they were. The file is written
// beside itself, readable by its owner only, and renamed over the old one,
// so a reader sees the old file or the new one, never half of either.
#pragma once

#include <string>
#include <string_view>

namespace zorv {

// `lines`: "key=value" lines, CR LF ended (as SettingsKeysText gives them);
// each replaces the section's line of its key (any letter case) in place,
// and keys not there yet are added at the section's end. The error text,
// empty when the file was written.
std::string UpdateSettingsFile(const std::string& path, std::string_view section, std::string_view lines);

// The text UpdateSettingsFile writes, for an old text.
std::string UpdatedSettingsText(std::string_view old, std::string_view section, std::string_view lines);

}  // namespace zorv
