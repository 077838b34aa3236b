// Start-up's own reading of settings: the mode files, the command character
// and the locale's defaults.
#pragma once

#include "core/startup/command_line.h"
#include "core/runtime.h"

namespace zorv {

// zorvdata/companies.txt (the company list) and zorvdata/xml.txt (the storage
// mode and the settings database's connection string).
void ReadStartupModes(Process& rt, const CommandLine& line);
// The command character (SepChar) trimmed; anything but one character reads as "~".
void NormaliseSeparatorSetting(Settings& s);
// Blank language, currency, date order and dialling codes from the locale; saved.
void FillLocaleDefaults(Process& rt);
// Empty user-data and supporting-documents folders get their defaults.
void DefaultUserFolders(Process& rt);

}  // namespace zorv
