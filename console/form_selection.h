// The form bar: choosing the form template shown (edits are saved first),
// the language tabs, and copying one template onto another number.
#pragma once

#include <string>

#include "console/console_session.h"

namespace zorv {

// The code of the active language tab.
std::string SelectedLanguageCode(const ConsoleSession& session);

// Entry `index` of the form box chosen (FormClick): pending edits are saved
// first, then the template of that form in the active language is read.
void FormClick(ConsoleSession& session, int index);
// An entry chosen in the form box (FormChange): a reserved entry below 25
// falls back to form 01; then FormClick.
void FormChange(ConsoleSession& session, int index);
// Leaving the form box (FormExit): a text typed there names the current form.
void FormExit(ConsoleSession& session);
// A language tab chosen (TaalChange, Taal1Change): that language's settings of
// the current form.
void TaalChange(ConsoleSession& session, int tab);
// DefaultLanguage edited: its tab moves to the front of both language tab
// sets, which show it with its settings. Other text leaves the tabs alone.
void ShowDefaultLanguageFirst(ConsoleSession& session);
// SelectedForm and SelectedLanguage follow the current form and page.
void ShowSelectedFormLanguage(ConsoleSession& session);
// The numbers CopyForms offers: 01-99 without the current form.
std::vector<std::string> CopyFormTargets(const ConsoleSession& session);
// A target chosen in CopyForms: after the confirmations everything is saved
// and the current form's files are copied to `target` ("01"-"99").
void CopyFormsChange(ConsoleSession& session, const std::string& target);

}  // namespace zorv
