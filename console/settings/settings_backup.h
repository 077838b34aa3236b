// The setup's "Backup" page: the settings of the current data set saved
// into one archive (everything, all form templates, or chosen ones) and an
// archive restored over them.
#pragma once

#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "console/console_session.h"
#include "console/settings/settings_backup_view.h"

namespace zorv {

// Form numbers as ranges: 1 2 3 5 -> "1-3,5"; none -> "0".
std::string FormRanges(const std::vector<int>& numbers);
// The checked forms' numbers, counted from 1.
std::vector<int> CheckedForms(const BackupPageView& page);
// The archive name offered for a backup of `type` at `now` (local time).
std::string BackupArchiveName(std::string_view shortName, BackupType type, const std::vector<int>& forms,
                              std::time_t now);
// The masks the archive takes: files of the data set folder, then
// selectedforms.ini.
std::vector<std::string> BackupMasks(const Process& rt, BackupType type, const std::vector<int>& forms);

// The radio buttons: the type chosen; the form list only for chosen forms.
void SelectBackupType(ConsoleSession& session, BackupType type);
// Showing the page: the form list gets the current form names, unchecked.
void FillBackupFormList(ConsoleSession& session);
// Double click on the form list: all unchecked when the first is checked,
// else all checked.
void ToggleAllBackupForms(ConsoleSession& session);

// Saves everything, asks for the archive and writes it. True when written.
bool BackUpSettings(ConsoleSession& session);
// Asks for an archive and restores it over the data set: read whole into a
// fresh folder first, so that a damaged archive changes nothing. True when
// restored.
bool RestoreSettings(ConsoleSession& session);

}  // namespace zorv
