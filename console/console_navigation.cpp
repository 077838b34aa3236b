#include "console/console_navigation.h"

#include "console/forms/form_selection.h"
#include "console/forms/letterhead_previews.h"

namespace zorv {
namespace {

constexpr int kSubTabPages[] = {PageVariables, PagePaper, PageMail, PageFax, PagePrint,
                                PageArchive,   PageXml,   PageTasks, PageTasks};

// The bar buttons: the form-template sub-tabs go, Clear Log comes.
void OpenFromBar(ConsoleSession& s, int page) {
  s.view.MainBarVisible = false;
  s.view.ClearLogVisible = true;
  OpenPage(s, page);
}

}  // namespace

int FormTemplatePage(int subTab) {
  if (subTab < 0 || subTab >= static_cast<int>(std::size(kSubTabPages))) return PageVariables;
  return kSubTabPages[subTab];
}

bool IsFormTemplatePage(int page) { return (page >= PageVariables && page <= PageXml) || page == PageTasks; }

void OpenPage(ConsoleSession& s, int page) {
  if (page < 0 || page >= kConsolePageCount) return;
  ConsoleView& v = s.view;
  v.Page = page;
  v.FixedSize = page == PageHome;
  v.HomerVisible = true;
  v.FormBarVisible = IsFormTemplatePage(page);
  v.HelpBtnVisible = !v.FormBarVisible;
  v.ApplyVisible = !(page == PageHome || page == PageHelp || page == PageInvoice);
  ShowSelectedFormLanguage(s);
  if (page == PagePaper) RefreshPdfPreviews(s);
}

void OpenHomePage(ConsoleSession& s) { OpenFromBar(s, PageHome); }
void OpenLogPage(ConsoleSession& s) { OpenFromBar(s, PageLog); }
void OpenTranslationsPage(ConsoleSession& s) { OpenFromBar(s, PageTranslations); }
void OpenSetupPage(ConsoleSession& s) {
  OpenFromBar(s, PageSetup);
  s.view.ApplyVisible = true;
}
void OpenHelpPage(ConsoleSession& s) { OpenFromBar(s, PageHelp); }

void OpenFormTemplates(ConsoleSession& s) {
  OpenPage(s, PageHome);
  OpenPage(s, FormTemplatePage(s.view.FormTemplateTab));
  s.view.MainBarVisible = true;
}

void OpenFormTemplateTab(ConsoleSession& s, int subTab) {
  s.view.FormTemplateTab = subTab;
  OpenPage(s, FormTemplatePage(subTab));
}

}  // namespace zorv
