// Moving between the console's pages: the bars' buttons, the form-template
// sub-tabs, and how the window follows the page shown.
#pragma once

#include "console/console_session.h"

namespace zorv {

// The page a sub-tab of pagecontrol4 opens: Variables, Letterheads, E-Mail,
// Fax, Print, Archive, XML, then Scheduler and Task both on the Tasks page.
int FormTemplatePage(int subTab);
bool IsFormTemplatePage(int page);

// Shows `page` and adapts the window to it (PageControl1Change).
void OpenPage(ConsoleSession& session, int page);
// The buttons of the Homer and form bars: Home, Log, Translations, Setup, Help.
void OpenHomePage(ConsoleSession& session);
void OpenLogPage(ConsoleSession& session);
void OpenTranslationsPage(ConsoleSession& session);
void OpenSetupPage(ConsoleSession& session);
void OpenHelpPage(ConsoleSession& session);
// "Form Templates setup": the page of the active sub-tab, with the sub-tabs.
void OpenFormTemplates(ConsoleSession& session);
// A sub-tab of pagecontrol4 chosen.
void OpenFormTemplateTab(ConsoleSession& session, int subTab);

}  // namespace zorv
