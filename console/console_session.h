// One running console: the process value and the console's own job
// context, the seams to its user and to the desktop, the single-instance
// lock, and what the window shows beyond the settings (ConsoleView).
// Handlers in this folder change the settings and the view; the window draws
// both after each handler and never holds state of its own.
#pragma once

#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/files/file_lock.h"
#include "common/prompter.h"
#include "common/shell.h"
#include "console/forms/form_pages_view.h"
#include "console/database_pages_view.h"
#include "console/log/log_page_view.h"
#include "console/settings/settings_backup_view.h"
#include "console/users/users_page_view.h"
#include "core/runtime.h"

namespace zorv {

// The pages of the main page control, by index.
enum ConsolePage : int {
  PageHome = 0,
  PageLog = 1,
  PageTranslations = 2,
  PageVariables = 3,
  PagePaper = 4,
  PageMail = 5,
  PageFax = 6,
  PagePrint = 7,
  PageArchive = 8,
  PageXml = 9,
  PageSetup = 10,
  PageHelp = 11,
  PageInvoice = 12,
  PageTasks = 13,
};
inline constexpr int kConsolePageCount = 14;

// The sub-pages of the print page.
enum class PrinterSubPage { MultiDrop, ReducedOutput };

// What the window shows that is no setting.
struct ConsoleView {
  int Page = PageHome;
  // The page's window size: fixed at 820 x 652 on the home page, free elsewhere.
  bool FixedSize = true;
  bool HomerVisible = false;
  bool FormBarVisible = false;
  bool MainBarVisible = false;
  bool HelpBtnVisible = true;
  bool ClearLogVisible = true;
  // Apply, Cancel and the e-invoice Save.
  bool ApplyVisible = false;
  bool ApplyEnabled = false;   // SaveInstallation and BilvaneSaveInstallation
  bool CancelEnabled = false;  // CancelBtn
  // The active sub-tab of pagecontrol4 and of the print page.
  int FormTemplateTab = 0;
  PrinterSubPage PrinterPage = PrinterSubPage::MultiDrop;
  // The active language tab of Taal and taal1 (index into the language list).
  int LanguageTab = 0;
  // The language codes of those tabs in their order, the default language first.
  std::vector<std::string> LanguageCodes;
  // The accounts RunAsUserUserName offers.
  std::vector<std::string> LocalAccounts;
  std::string SelectedFormText = "01";
  std::string SelectedLanguageText;
  bool SelectedLanguageLabelVisible = false;  // Label89
  // The required fields now blank (light red background).
  std::set<std::string> RequiredBlank;
  // The "Main Functions" group; locked until unlocked with Edit.
  bool MainFunctionsEnabled = false;
  // The MAPI-only controls; disabled while mail goes by SMTP.
  bool MapiControlsEnabled = false;
  std::string MessageLengthText = "0 Characters";
  // Controls the start-up hides (the setup tabs of a console run from a share).
  std::set<std::string> HiddenControls;
  bool ServiceInstallEnabled = true;  // InstallServiceBtn; OpenServiceBtn and UnInstallServiceBtn the reverse
  std::string StatusText;
  // The Log page's lists and counters.
  LogPageView Log;
  // The setup's "Backup" page.
  BackupPageView Backup;
  // The variables, translations, letterhead and mail body pages, and the
  // variables help window.
  FormPagesView Forms;
  // The download state of the update check (Downloadlabel).
  std::string DownloadLabelText;
  // The caption of the setup's tab shown ("E-mail", "SMS", "Fax", …).
  std::string SetupTab;
  // The setup's "Users" page.
  UsersPageView Users;
  // Reverse look-ups, the Query Editor and the trigger table.
  DatabasePagesView Database;
};

struct ConsoleSession {
  ConsoleSession(Process& process, JobState& consoleJob, Prompter& p, Shell& s)
      : rt(process), job(consoleJob), prompter(p), shell(s) {}
  // A console on a program's runtime: the process and its job are the
  // session's two parts, and what core runs only on a whole runtime can run.
  ConsoleSession(Runtime& runtime, Prompter& p, Shell& s) : ConsoleSession(runtime, runtime.job, p, s) {
    program = &runtime;
  }

  Process& rt;
  // The console's own job context: the temp folders start-up made for it
  // (removed at the close), the user an ERP look-up found, the owner a test
  // mail goes out for, the folder a task preview writes to.
  JobState& job;
  Prompter& prompter;
  Shell& shell;
  ConsoleView view;
  // busy.txt, held for the life of the console.
  FileLock lock;
  // A nested activation of the window returns at once.
  bool Activating = false;
  // The window's part: draw settings and view again (set by the window; a
  // session without a window leaves it empty).
  std::function<void()> Redraw;
  // The runtime whose parts rt and job are, when the session was made on
  // one: core's job start-up and job pipeline take nothing less (the
  // console's start, the merge job of dropped files). None for a session on
  // separate parts, which runs neither.
  Runtime* program = nullptr;
};

// The session's whole runtime, for core's job start-up and job pipeline.
// Throws std::logic_error for a session made on separate parts.
inline Runtime& ProgramRuntime(ConsoleSession& session) {
  if (!session.program) throw std::logic_error("the console session has no program runtime");
  return *session.program;
}

}  // namespace zorv
