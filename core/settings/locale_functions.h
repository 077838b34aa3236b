// Short texts from the user's default locale (declared with the settings
// stores, which fill blank settings from them), and their pure parts.
#pragma once

#include <string>
#include <string_view>

#include "core/settings/settings_stores.h"

namespace zorv {

// The letters D, M and Y in the order the date format names day, month and
// year ("%d.%m.%Y" gives "DMY", "%m/%d/%y" "MDY"); letters the format lacks
// are missing.
std::string DateSequenceFromFormat(std::string_view strftimeFormat);
// The same for the short date format of the user's locale.
std::string LocaleDateSequence();

// The first two letters of the abbreviated language name that Windows gives
// for an ISO 639-1 code ("ja" gives "JP", "de" "DE"); empty for an empty code.
std::string WindowsLanguageAbbrev(std::string_view iso639);

}  // namespace zorv
