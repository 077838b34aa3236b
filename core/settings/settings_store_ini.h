// The INI form of a settings store: section "[TForm1]", one key per stored
// property, named after the control and the property joined by "_".
//
// Values are written as they are when that reads back unchanged; any other
// value (line breaks, TABs or other control characters, blanks at either
// end, a leading double quote) is written in double quotes with backslash
// escapes: \\ \" \n \r \t and \xHH. Windows paths thus stay readable, and a
// value never spills into the next line. Files are UTF-8 with CR LF; readers
// also take Windows-1252 and LF line ends, and key names in any letter case.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/text/ini_values.h"
#include "common/outcome.h"
#include "core/runtime.h"

namespace zorv {

inline constexpr std::string_view kIniSection = "TForm1";

// Reads the store's INI file into the settings; a missing file restores
// nothing. A damaged file loads what it can and logs a warning. False when
// there was no file to read.
bool RestoreIniStore(Process& rt, StoreId id);
// Writes the store's keys into its INI file, keeping every other line.
Outcome SaveIniStore(Process& rt, StoreId id);

// The same for the section `section` of `file` holding `keys`: files that
// keep several sections, each a store of its own. Without `secretMode` the
// file keeps the mode it has (its folder keeps others out instead).
bool RestoreIniSection(Process& rt, const std::string& file, std::string_view section,
                       const std::vector<const SettingDeclaration*>& keys);
Outcome SaveIniSection(Process& rt, const std::string& file, std::string_view section,
                       const std::vector<const SettingDeclaration*>& keys, bool secretMode = true);

}  // namespace zorv
