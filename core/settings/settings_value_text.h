// The text form in which a stored setting is written to its store, and the
// way such a text is read back into the settings, shared by the INI, XML and
// database paths.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/outcome.h"
#include "common/text/text_scrambler.h"  // kScrambledMarker
#include "core/settings/settings.h"

namespace zorv {

// The property part of "Control.Property".
std::string_view PropertyOf(std::string_view name);
// The control part of "Control.Property".
std::string_view ControlOf(std::string_view name);

// "1", "True", "Yes", "T", "Y" and "0", "False", "No", "F", "N", any case.
std::optional<bool> ParseStoredBool(std::string_view text);

// The stored text of a setting: booleans "True"/"False", spin values rounded,
// lines joined by '\n', secrets scrambled.
std::string StoredValueText(const Settings& settings, const SettingDeclaration& d);

// Reads a stored text into the setting (as a restore, which never marks the
// settings dirty). Failed when the text cannot be a value of the setting;
// the setting then keeps its value.
Outcome RestoreStoredValue(Settings& settings, const SettingDeclaration& d, std::string_view stored);

}  // namespace zorv
