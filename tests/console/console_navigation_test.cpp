/*
 * Switches pages, forms and languages through the functions behind the console's buttons and tabs,
 * then reads the result from the session's view, the settings and the form files on disk. Each
 * test gets a freshly started console from the fixture, so it begins on the first form and first
 * language whatever ran before. Inside a test the order of calls counts, because many checks
 * depend on which sub-tab, form or language was open just before.
 */
#include <filesystem>

#include "console/console_navigation.h"
#include "console/forms/form_selection.h"
#include "console_fixture.h"

namespace zorv::test {
namespace {

TEST_F(ConsoleTest, EachPageSetsTheWindowAndItsBars) {
  // The help button has no column because it is expected to show exactly where the form bar does
  // not. The homer is expected on each page.
  const struct {
    int page;
    bool fixed, formBar, apply;
  } cases[] = {{PageHome, true, false, false},       {PageLog, false, false, true},
               {PageTranslations, false, false, true}, {PageVariables, false, true, true},
               {PagePaper, false, true, true},       {PageMail, false, true, true},
               {PageFax, false, true, true},         {PagePrint, false, true, true},
               {PageArchive, false, true, true},     {PageXml, false, true, true},
               {PageSetup, false, false, true},      {PageHelp, false, false, false},
               {PageInvoice, false, false, false},   {PageTasks, false, true, true}};
  for (const auto& c : cases) {
    OpenPage(session(), c.page);
    const ConsoleView& v = session().view;
    EXPECT_EQ(v.Page, c.page);
    EXPECT_EQ(v.FixedSize, c.fixed) << c.page;
    EXPECT_EQ(v.FormBarVisible, c.formBar) << c.page;
    EXPECT_EQ(v.HelpBtnVisible, !c.formBar) << c.page;
    EXPECT_EQ(v.ApplyVisible, c.apply) << c.page;
    EXPECT_TRUE(v.HomerVisible) << c.page;
    // The language shows only beside the mail and fax pages.
    EXPECT_EQ(v.SelectedLanguageLabelVisible, c.page == PageMail || c.page == PageFax) << c.page;
  }
  // The loop ends on PageTasks, so that page is showing before 14 is asked for and has to be
  // showing afterwards.
  OpenPage(session(), 14);
  EXPECT_EQ(session().view.Page, PageTasks);
}

TEST_F(ConsoleTest, SubTabsOpenTheirPagesSchedulerAndTaskBothTheTasksPage) {
  // The index is the sub-tab number; 7 and 8 share one page. The loop bound below has to match the
  // number of entries.
  const int pages[] = {PageVariables, PagePaper, PageMail, PageFax, PagePrint, PageArchive, PageXml, PageTasks, PageTasks};
  for (int tab = 0; tab < 9; ++tab) {
    OpenFormTemplateTab(session(), tab);
    EXPECT_EQ(session().view.Page, pages[tab]) << tab;
  }
}

TEST_F(ConsoleTest, BarButtonsOpenTheirPages) {
  OpenFormTemplates(session());
  EXPECT_EQ(session().view.Page, PageVariables);
  EXPECT_TRUE(session().view.MainBarVisible);
  // Sub-tab 5 is the archive page. It is chosen here so that the return to the form templates,
  // after the setup page has come between, can be told from a return to the first sub-tab.
  OpenFormTemplateTab(session(), 5);
  OpenSetupPage(session());
  EXPECT_EQ(session().view.Page, PageSetup);
  EXPECT_FALSE(session().view.MainBarVisible);
  EXPECT_TRUE(session().view.ApplyVisible);
  // The form templates open again on the sub-tab chosen last.
  OpenFormTemplates(session());
  EXPECT_EQ(session().view.Page, PageArchive);
  OpenHelpPage(session());
  EXPECT_EQ(session().view.Page, PageHelp);
  EXPECT_FALSE(session().view.ApplyVisible);
  OpenLogPage(session());
  EXPECT_EQ(session().view.Page, PageLog);
  OpenTranslationsPage(session());
  EXPECT_EQ(session().view.Page, PageTranslations);
  OpenHomePage(session());
  EXPECT_EQ(session().view.Page, PageHome);
  EXPECT_TRUE(session().view.FixedSize);
}

TEST_F(ConsoleTest, ChoosingAnotherFormMarksNothingAndSavesPendingEditsFirst) {
  // Forms are counted from 0 in the call and from 01 on screen, so index 2 shows as "03". Loading
  // a form fills many settings, yet none of that may count as an edit.
  SwitchToForm(session(), 2);
  EXPECT_EQ(session().view.SelectedFormText, "03");
  EXPECT_FALSE(session().view.ApplyEnabled);
  EXPECT_FALSE(settings().dirty());

  // The User origin makes this a pending edit. Nothing applies it by hand, so SwitchToForm has to
  // write it before it loads form 01, or the text would be lost.
  settings().set(S::EmailSubject_Text, "Form three subject", SettingOrigin::User);
  SwitchToForm(session(), 0);
  EXPECT_FALSE(settings().dirty());
  EXPECT_FALSE(session().view.ApplyEnabled);
  // The text must land in the file of the form being left, 03, and not in that of the form being
  // opened. The empty subject read next shows that it did not leak into form 01.
  EXPECT_NE(ReadFile(home("zorvdata/scrivanezorvform03EN.ini")).find("Form three subject"), std::string::npos);
  EXPECT_EQ(settings().text(S::EmailSubject_Text), "");
  SwitchToForm(session(), 2);
  EXPECT_EQ(settings().text(S::EmailSubject_Text), "Form three subject");
}

TEST_F(ConsoleTest, ReservedEntriesBelow25FallBackToForm01) {
  // Indexes 4 and 29 are forms 05 and 30, one on each side of the limit. Both carry the same
  // reserved name, so only the position can explain why the first falls back to 01 and the second
  // is opened.
  auto names = settings().lines(S::Form_Items);
  names[4] = "05. Reserved";
  names[29] = "30. Reserved";
  settings().setLines(S::Form_Items, names);
  SwitchToChosenForm(session(), 4);
  EXPECT_EQ(session().view.SelectedFormText, "01");
  SwitchToChosenForm(session(), 29);
  EXPECT_EQ(session().view.SelectedFormText, "30");
}

TEST_F(ConsoleTest, TextTypedInTheFormBoxNamesTheCurrentForm) {
  // Index 1 is form 02, so the typed name has to end up in entry 1 of Form_Items.
  SwitchToForm(session(), 1);
  settings().set(S::Form_Text, "02. Invoices", SettingOrigin::User);
  RenameCurrentForm(session());
  EXPECT_EQ(settings().lines(S::Form_Items)[1], "02. Invoices");
  EXPECT_TRUE(session().view.ApplyEnabled);
  // A name of blanks alone is ignored and the entry keeps its former text.
  settings().set(S::Form_Text, "  ", SettingOrigin::User);
  RenameCurrentForm(session());
  EXPECT_EQ(settings().lines(S::Form_Items)[1], "02. Invoices");
}

TEST_F(ConsoleTest, LanguageTabsReadThatLanguagesSettings) {
  // The subject is stored for the language selected at the start. After the switch to DE the same
  // setting reads empty, because each language has its own value, and going back has to bring
  // "English" up again.
  settings().set(S::EmailSubject_Text, "English", SettingOrigin::User);
  SwitchFormLanguage(session(), 2);  // Deutsch (DE)
  EXPECT_EQ(SelectedLanguageCode(session()), "DE");
  EXPECT_EQ(settings().text(S::EmailSubject_Text), "");
  SwitchFormLanguage(session(), 0);
  EXPECT_EQ(settings().text(S::EmailSubject_Text), "English");
}

TEST_F(ConsoleTest, CopyingAFormAsksOnceForANewTargetTwiceForAnExistingOne) {
  // Form 01 is the one open after the start, so source and target are equal and a single message
  // ends the call.
  CopyCurrentForm(session(), "01");
  ASSERT_EQ(prompter().asked.size(), 1u);
  EXPECT_EQ(prompter().asked[0].Text, "Source and destination are the same!\r\n\r\nNothing copied!");

  prompter().asked.clear();
  // Two prompts follow but only the first, the question, needs a queued answer. The second is the
  // closing message and gets the prompter's unanswered reply.
  prompter().answers = {PromptReply::Yes};
  CopyCurrentForm(session(), "05");
  ASSERT_EQ(prompter().asked.size(), 2u);
  EXPECT_EQ(prompter().asked[1].Text, "Form #01 has been copied to Form #05");
  EXPECT_TRUE(std::filesystem::exists(home("zorvdata/scrivanezorvform05.ini")));
  EXPECT_TRUE(std::filesystem::exists(home("zorvdata/scrivanezorvform05EN.ini")));

  prompter().asked.clear();
  // Form 05 exists by now, so a second question comes after the first. The No ends the copy there:
  // a closing message would have been a third prompt.
  prompter().answers = {PromptReply::Yes, PromptReply::No};
  CopyCurrentForm(session(), "05");
  EXPECT_EQ(prompter().asked.size(), 2u);
  EXPECT_EQ(prompter().asked[0].Buttons.size(), 3u);
  EXPECT_EQ(CopyFormTargets(session()).size(), 98u);
}

}  // namespace
}  // namespace zorv::test
