// The form bar: choosing the form template shown (edits are saved first),
// the language tabs, and copying one template onto another number.
#pragma once

#include <string>

#include "console/console_session.h"

namespace zorv {

// The code of the active language tab.
std::string SelectedLanguageCode(const ConsoleSession& session);

// Entry `index` of the form box chosen (the form box's click): pending edits
// are saved first, then the template of that form in the active language is
// read.
void SwitchToForm(ConsoleSession& session, int index);
// An entry chosen in the form box (its change): a reserved entry below 25
// falls back to form 01; then SwitchToForm.
void SwitchToChosenForm(ConsoleSession& session, int index);
// Leaving the form box: a text typed there names the current form.
void RenameCurrentForm(ConsoleSession& session);
// A language tab chosen (in Taal or taal1): that language's settings of the
// current form.
void SwitchFormLanguage(ConsoleSession& session, int tab);
// DefaultLanguage edited: its tab moves to the front of both language tab
// sets, which show it with its settings. Other text leaves the tabs alone.
void ShowDefaultLanguageFirst(ConsoleSession& session);
// SelectedForm and SelectedLanguage follow the current form and page.
void ShowSelectedFormLanguage(ConsoleSession& session);
// The numbers CopyForms offers: 01-99 without the current form.
std::vector<std::string> CopyFormTargets(const ConsoleSession& session);
// A target chosen in CopyForms: after the confirmations everything is saved
// and the current form's files are copied to `target` ("01"-"99").
void CopyCurrentForm(ConsoleSession& session, const std::string& target);

}  // namespace zorv
