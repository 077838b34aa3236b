/*
 * Brings the console from a bare process to its first page, and holds the checks repeated on
 * activation. StartConsole sets the order: program folder and brand, then the lock, then the
 * loading of the program, the printer and backup steps, the filling of the view, and the
 * activation checks. A second console thus stops at the lock, before StartProgram runs. The lock
 * is handed to the session, which keeps it after start-up returns.
 */
#include "console/startup/console_startup.h"
#include "console/settings/settings_backup.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "common/folder_names.h"
#include "common/files/path_rules.h"
#include "common/program_folder.h"
#include "common/scoped_flag.h"
#include "common/process/system_info.h"
#include "common/text/text_helpers.h"
#include "common/files/whole_file.h"
#include "console/console_navigation.h"
#include "console/console_services.h"
#include "console/forms/form_selection.h"
#include "console/forms/html_body_editor.h"
#include "console/forms/letterhead_previews.h"
#include "console/printers/printer_installation.h"
#include "console/printers/service_control.h"
#include "console/settings/settings_editing.h"
#include "console/log/status_monitor.h"
#include "platform/account/account_switch.h"
#include "core/startup/brand_selection.h"
#include "core/startup/branding.h"
#include "core/startup/command_line.h"
#include "core/startup/run_as.h"
#include "core/settings/settings_stores.h"
#include "core/startup/startup.h"
#include "delivery/database/business_number.h"

namespace zorv {
namespace {

namespace fs = std::filesystem;

// Usable only once ProgramFolder is set, as the path is built from it.
std::string LockFilePath(const Process& rt) {
  return JoinPath(JoinPath(rt.folders.ProgramFolder, names::ZorvTemp), names::ConsoleLockFileName);
}

void WarnWhenRunAsUserDiffers(ConsoleSession& s) {
  const std::string runAs = s.rt.settings.text(S::RunAsUserUserName_Text);
  const std::string current = CurrentUserName();
  // Without a run-as user there is nothing to compare. Case is ignored, so "Service" and "service"
  // are the same user.
  if (runAs.empty() || EqualsIgnoreCase(runAs, current)) return;
  s.prompter.Inform(PromptKind::Warning,
                    "Current user (" + current + ") does not match user\r\nin Global setup (" + runAs +
                        ")\r\n\r\nNetwork printers, drive mappings and network resources\r\n"
                        "such as network drives and devices shown in the current login\r\n"
                        "might not be available at run time");
}

// Tries a real write of an empty file instead of reading permissions. A failure is only reported
// and start-up goes on; the removal runs in both cases and its own error is ignored.
void TestProgramFolderAccess(ConsoleSession& s) {
  const std::string file = JoinPath(JoinPath(s.rt.folders.ProgramFolder, names::ZorvTemp), names::WriteTestFileName);
  std::error_code ec;
  if (!WriteWholeFile(file, "")) {
    s.prompter.Inform(PromptKind::Error, "Security settings problem on program directory!\r\nPlease change access security to '" +
                                             s.rt.folders.ProgramFolder + "'\r\n\r\nError: " +
                                             std::error_code(errno, std::generic_category()).message());
  }
  fs::remove(file, ec);
}

}  // namespace

// The lock file's content, which a second console puts after "by user " in its message: "ops" on
// computer "desk1". The closing full stop is part of it.
std::string ConsoleLockText(const std::string& user, const std::string& computer) {
  return "\"" + user + "\" on computer \"" + computer + "\".";
}

ConsoleStart TakeConsoleLock(ConsoleSession& s) {
  const std::string path = LockFilePath(s.rt);
  std::error_code ec;
  fs::create_directories(fs::path(path).parent_path(), ec);
  FileLock lock(path, FileLock::Mode::Exclusive, 0);
  if (!lock.locked()) {
    // No file at all means that it could not be created, which is told apart from a lock held by
    // another console.
    if (!FileExists(path)) return ConsoleStart::NoLock;
    const std::string holder = ReadWholeFile(path).value_or("");
    s.prompter.Inform(PromptKind::Info, "The " + s.rt.brand.DisplayName + " management console, is already opened\r\nby user " +
                                            holder + "\r\n\r\nPlease close the other instance first before opening this one!");
    return ConsoleStart::AlreadyOpen;
  }
  const std::string text = ConsoleLockText(CurrentUserName(), ComputerName());
  // Emptied first, since the file may still hold an earlier console's text, and the tail of a
  // longer one would stay behind a shorter one.
  if (::ftruncate(lock.fd(), 0) != 0 || !WriteAll(lock.fd(), text)) return ConsoleStart::NoLock;
  // Moved into the session because the local lock object ends with this function.
  s.lock = std::move(lock);
  return ConsoleStart::Running;
}

std::vector<std::string> LanguageTabCodes(const std::string& defaultLanguage) {
  std::vector<std::string> codes;
  std::string list(kLanguageList);
  while (!Trim(list).empty()) codes.push_back(Trim(SplitFirst(list, " ")));
  // The result is not needed: a default language that is not in the list is not added, and the
  // order stays as it was.
  MoveLanguageToFront(codes, defaultLanguage);
  return codes;
}

bool MoveLanguageToFront(std::vector<std::string>& codes, std::string_view language) {
  const auto found = std::find_if(codes.begin(), codes.end(),
                                  [&](const std::string& code) { return EqualsIgnoreCase(code, language); });
  if (found == codes.end()) return false;
  // Only the found code moves, the others keep their order: EN DE FR NL with "fr" becomes FR EN DE
  // NL.
  std::rotate(codes.begin(), found, found + 1);
  return true;
}

ConsoleStart StartConsole(ConsoleSession& s, const std::string& executable) {
  Process& rt = s.rt;
  // Core's start-up takes the process and the console's job as one runtime.
  Runtime& program = ProgramRuntime(s);
  // Folder and brand come before the lock, whose path needs the folder and whose message needs the
  // brand's display name.
  rt.folders.ProgramFolder = ProgramFolder();
  SelectBrandProfile(program, executable);
  const ConsoleStart start = TakeConsoleLock(s);
  if (start != ConsoleStart::Running) return start;
  StartProgram(program, {}, executable);
  ConsoleStartupSteps(s);
  FinishConsoleStartup(s);
  // What activation checks is done once here, before the window shows, so
  // that start-up has written all it writes when the window appears.
  RunActivationChecks(s);
  // A console run as root made the folders and files jobs use: they go to
  // the account jobs run as, or its first job could not write its tray.
  HandConsoleFilesToOwner(rt);
  return ConsoleStart::Running;
}

void ConsoleStartupSteps(ConsoleSession& s) {
  Process& rt = s.rt;
  // The run-as account is set only while no service holds it.
  s.view.ServiceInstallEnabled = !rt.ServiceInstalled;
  s.view.HomerVisible = true;
  LoadConsoleJobLog(s);
  // The product's own printer, when CUPS has none of its name; the printer
  // page offers it for an update.
  rt.settings.set(S::PrinterName_Text, rt.brand.DisplayName);
  rt.settings.set(S::ShareName_Text, rt.brand.PortBase);
  // An existing printer of that name is left alone here, so a normal start does not install it
  // again.
  if (!PrinterExists(rt.brand.DisplayName)) CreatePrinter(s, rt.brand.DisplayName, rt.brand.PortBase);
  // The result is ignored: a backup that was not written does not stop the start.
  if (rt.settings.checked(S::AutoSave_Checked)) BackUpSettings(s);
}

void FinishConsoleStartup(ConsoleSession& s) {
  Process& rt = s.rt;
  const std::string language = rt.settings.text(S::DefaultLanguage_Text);
  s.view.LanguageCodes = LanguageTabCodes(language);
  // The default language was moved to the front, so the first tab is the one to show.
  s.view.LanguageTab = 0;
  s.view.LocalAccounts = LocalAccountNames();
  std::error_code ec;
  fs::create_directories(JoinPath(rt.settings.text(S::UserPath_Text), names::CommonUserFolder), ec);
  LoadNetworkDrives(rt);
  OpenPage(s, PageHome);
  WarnWhenRunAsUserDiffers(s);
  TestProgramFolderAccess(s);
  // No edit has run yet, so the blank fields and the SMS length have to be derived once here.
  RefreshEditingView(s);
  RefreshPdfPreviews(s);
  ShowMailBodyHtml(s);
}

// With no forms the index still becomes 0, but the form text keeps its value.
void SelectFirstForm(ConsoleSession& s) {
  s.rt.CurrentFormIndex = 0;
  const auto names = s.rt.settings.lines(S::Form_Items);
  if (!names.empty()) s.rt.settings.set(S::Form_Text, names.front());
  ShowSelectedFormLanguage(s);
}

void RunActivationChecks(ConsoleSession& session) {
  // A dialog or page opened by these checks can activate the window again; the flag makes that
  // inner call return at once instead of starting the checks anew.
  if (session.Activating) return;
  const ScopedFlag busy(session.Activating);
  Process& rt = session.rt;
  UpdateServiceProgram(session);
  // A new build: running viewers restart from it, the version label follows
  // it, and the stores keep it.
  const std::string build = BuildNumberText(rt.brand.ExecutablePath);
  if (rt.settings.text(S::VersionLabel_Caption) != build) {
    UpdateClientViewers(rt);
    // Set before the save so that the store takes the new build; the next activation then finds
    // both equal and skips this block.
    rt.settings.set(S::VersionLabel_Caption, build);
    SaveGlobalSettings(rt);
    SaveFormNames(rt);
    HandConsoleFilesToOwner(rt);
  }
  // The e-invoice brand asks for its vendor's numbers until one is valid.
  const Settings& s = rt.settings;
  // Only the ABN is put through a check; either of the other two counts as soon as it is not
  // blank. Until then the invoice page opens on each activation that runs the checks.
  if (rt.brand.BrandMode == BrandKind::Invoice && !CheckBusinessNumber(s.text(S::BilvaneVendorABN_Text)) &&
      Trim(s.text(S::BilvaneVendorDUNS_Text)).empty() && Trim(s.text(S::BilvaneVendorCIBN_Text)).empty())
    OpenPage(session, PageInvoice);
}

}  // namespace zorv
