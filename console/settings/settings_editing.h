// Editing the settings in the console: what an edit marks and colours, Apply
// (save everything), Cancel (read the stores again), and the helpers that
// keep dependent settings consistent.
#pragma once

#include <string>
#include <string_view>

#include "console/console_session.h"

namespace zorv {

// From now on every change the user makes (origin User) marks the settings
// dirty and runs SettingEdited.
void AttachSettingsEditing(ConsoleSession& session);

// Unsaved edits: Apply, Cancel and the e-invoice Save enabled.
void MarkSettingsDirty(ConsoleSession& session);
// After the user changed `control`: the rules every edit runs.
void SettingEdited(ConsoleSession& session, std::string_view control);
// What the view derives from the settings: blank required fields, the
// MAPI-only controls, the length of the SMS text.
void RefreshEditingView(ConsoleSession& session);

// Apply: the run-as lines of vdd/vdd.ini, every store and table, the side
// files; the buttons disabled.
void ApplyConsoleSettings(ConsoleSession& session);
// Cancel, after the user confirmed: the stores and tables read again; Apply
// and Cancel disabled (the dirty flag stays as it was).
void DiscardSettingEdits(ConsoleSession& session);
// The user's change of CertificatePassword: the password is kept for this
// run and only its scrambled copy is stored.
void CertificatePasswordChange(Process& rt, std::string_view password);
// Empty recipient fields get their keywords ("NO TO", "NO OVERRULE", …).
void DefaultOverruleFields(Process& rt);
// The "Main Functions" group locked or unlocked (Label125DblClick, Edit).
void ToggleMainFunctions(ConsoleSession& session);
// Leaving a list box whose text must be one of its entries: any other text
// becomes the first entry.
void KeepListedChoice(ConsoleSession& session, TextSetting setting, const std::vector<std::string>& entries);

// <UserPath>/Common/login.txt and userpath.txt, as a closing console and
// Apply leave them.
void WriteConsoleSideFiles(const Process& rt);
// A root console hands what it wrote in the program folder to the account
// jobs run as.
void HandConsoleFilesToOwner(const Process& rt);

}  // namespace zorv
