/*
 * Carries a user's edit of a setting through to the console's view and, on Apply, to the stores. A
 * change of origin User reaches SettingEdited through the callback set by AttachSettingsEditing;
 * it derives the view again, runs the dependent rules and enables Apply and Cancel.
 * ApplyConsoleSettings then writes the one settings object of the process out, while
 * DiscardSettingEdits overwrites it from the stores. Code that sets a value with origin User
 * therefore sets off the same chain as typing does.
 */
#include "console/settings/settings_editing.h"

#include "common/folder_names.h"
#include "common/files/path_rules.h"
#include "common/text/text_helpers.h"
#include "common/text/text_scrambler.h"
#include "console/forms/form_page_edits.h"
#include "console/delivery_setup/delivery_setup.h"
#include "console/forms/form_selection.h"
#include "console/users/users_page.h"
#include "core/runtime.h"
#include "core/tables/command_table.h"
#include "core/tables/company_table.h"
#include "core/tables/form_definitions.h"
#include "core/startup/installation_files.h"
#include "core/startup/startup_folders.h"
#include "core/settings/settings_store_files.h"
#include "core/settings/settings_stores.h"
#include "core/tables/users_table.h"
#include "delivery/mail/mail_routing.h"
#include "platform/account/account_switch.h"

namespace zorv {
namespace {

// Shown light red while blank.
constexpr TextSetting kRequired[] = {S::AdministratorEmail_Text, S::RunAsUserUserName_Text, S::RunAsUserPassword_Text,
                                     S::SMTPHost_Text};

// Gives the part of the setting's name before its first dot. A name without a dot comes back
// whole, since find then returns npos and substr takes everything.
std::string ControlOf(TextSetting setting) {
  const std::string_view name = setting.name();
  return std::string(name.substr(0, name.find('.')));
}

void DisableApply(ConsoleSession& s) {
  s.view.ApplyEnabled = false;
  s.view.CancelEnabled = false;
}

}  // namespace

void AttachSettingsEditing(ConsoleSession& s) {
  // The callback keeps a reference to the session, so the session has to live as long as the
  // callback can be called.
  s.rt.settings.onChange([&s](std::string_view name, SettingOrigin origin) {
    if (origin != SettingOrigin::User) return;
    SettingEdited(s, name.substr(0, name.find('.')));
  });
}

void MarkSettingsDirty(ConsoleSession& s) {
  s.view.ApplyEnabled = true;
  s.view.CancelEnabled = true;
}

void RefreshEditingView(ConsoleSession& s) {
  const Settings& set = s.rt.settings;
  // Built from nothing each time, so a field that has been filled in loses its mark. A text of
  // blanks alone still counts as blank.
  s.view.RequiredBlank.clear();
  for (TextSetting required : kRequired)
    if (Trim(set.text(required)).empty()) s.view.RequiredBlank.insert(ControlOf(required));
  s.view.MapiControlsEnabled = !IsSmtpTransport(s.rt, s.job);
  std::size_t characters = 0;
  const auto lines = set.lines(S::SMSText_Lines);
  // Each break between lines counts as two characters, the last line has none: "Hello" and "you"
  // give 5 + 2 + 3 = 10. No lines give 0.
  for (std::size_t i = 0; i < lines.size(); ++i) characters += CharCount(lines[i]) + (i + 1 < lines.size() ? 2 : 0);
  s.view.MessageLengthText = std::to_string(characters) + " Characters";
}

void SettingEdited(ConsoleSession& s, std::string_view control) {
  RefreshEditingView(s);
  // During a switch the view still follows the values, but nothing is marked unsaved and no
  // dependent rule runs.
  if (s.rt.SwitchInProgress) return;
  DeliverySetupEdited(s, control);
  // Derived a second time, so that the view also shows what the delivery rules may have set in
  // answer to the edit.
  RefreshEditingView(s);
  // Every signal of a widget is a user edit: the binder writes widgets with
  // their signals blocked.
  if (!IsUnsavedTestInput(control)) MarkSettingsDirty(s);
  if (control == "Debugging") s.view.ApplyVisible = true;
  if (control == "DefaultLanguage") ShowDefaultLanguageFirst(s);
  FormPagesSettingEdited(s, control);
}

void CertificatePasswordChange(Process& rt, std::string_view password) {
  // The plain and the scrambled text are set together so that they cannot drift apart; origin User
  // makes both count as edits.
  rt.settings.set(S::CertificatePassword_Text, password, SettingOrigin::User);
  rt.settings.set(S::CertificatePasswordEncrypt_Text, ScrambleText(password), SettingOrigin::User);
}

void DefaultOverruleFields(Process& rt) {
  Settings& s = rt.settings;
  // Only a truly empty field is filled: a text of blanks is kept, and so is whatever the user
  // entered.
  const auto fill = [&](TextSetting setting, std::string_view keyword) {
    if (s.text(setting).empty()) s.set(setting, keyword);
  };
  fill(S::EMailOverrule_Text, kNoOverrule);
  fill(S::EMailProgramOverrule_Text, kNoOverrule);
  fill(S::FaxNumberOverrule_Text, kNoOverrule);
  fill(S::EmailTO_Text, kNoTo);
  fill(S::EmailToPrint_Text, kNoTo);
  fill(S::EmailToPrintAll_Text, kNoTo);
  fill(S::FaxNumberTo_Text, kNoTo);
  fill(S::EmailCC_Text, kNoCc);
  fill(S::EmailBCC_Text, kNoBcc);
  fill(S::SendMailUsing_Text, "CREATOR/OWNER");
  fill(S::SendFaxUsing_Text, "CREATOR/OWNER");
}

void WriteConsoleSideFiles(const Process& rt) {
  WriteLoginFile(rt.settings.text(S::UserPath_Text), rt.settings.text(S::ConnectionString_Text));
  WriteUserPathFile(rt.folders.ProgramFolder, rt.settings.text(S::UserPath_Text));
}

void HandConsoleFilesToOwner(const Process& rt) { HandProgramFilesToJobAccount(rt); }

void ApplyConsoleSettings(ConsoleSession& s) {
  Process& rt = s.rt;
  Settings& set = rt.settings;
  // The users row being edited is stored first; a row that cannot be
  // stored keeps everything unsaved until it is mended.
  if (!StorePendingUserRow(s)) return;
  // Only the console process writes. Elsewhere the call just resets the dirty flag and the buttons
  // and refills the pick lists.
  if (IsConsoleProcess(rt, s.job)) {
    RewriteSetupUserFile(rt.folders.ProgramFolder, set.text(S::RunAsUserUserName_Text),
                         set.text(S::RunAsUserPassword_Text), set.text(S::RunAsUserDomain_Text));
    SaveFormLanguageSettings(rt, s.job);
    SaveGlobalSettings(rt);
    SaveFormNames(rt);
    SaveFormSettings(rt, s.job);
    SaveCompanyTable(rt);
    SaveUsers(rt);
    SaveCommandTable(rt);
    set.clearDirty();
    DisableApply(s);
    SelectCurrentFormDefinition(rt, s.job);
    // Filled in after the stores have been written, so the saves above still put empty fields
    // there, not the keywords.
    DefaultOverruleFields(rt);
    WriteConsoleSideFiles(rt);
    HandConsoleFilesToOwner(rt);
  }
  // Cleared once more because the steps after the first clearing, such as the keywords, set
  // settings again.
  set.clearDirty();
  DisableApply(s);
  FillRecipientPickLists(rt);
}

void DiscardSettingEdits(ConsoleSession& s) {
  if (!s.prompter.Confirm("Cancel all current changes?")) return;
  Process& rt = s.rt;
  // The keys of both tables are emptied before the loads, so that these read again and do not take
  // the edited rows for current ones.
  rt.users.UsersTableKey.clear();
  rt.commands.LoadKey.clear();
  CancelUserEdit(s);
  LoadUsers(rt, s.job, "");
  ShowUsersPage(s);
  LoadCommands(rt, s.job);
  // These five stores are the ones read back just below; with their caches left filled, a read
  // could return the held copy.
  for (StoreId id : {StoreId::FormLanguage, StoreId::Form, StoreId::Global, StoreId::FormNames, StoreId::UserPrinters})
    rt.stores.Cache[static_cast<int>(id)].clear();
  ReadGlobalSettings(rt, s.job);
  ReadFormSettings(rt, s.job);
  ReadFormLanguageSettings(rt, s.job);
  ReadFormNames(rt, s.job);
  ReadUserPrinterSettings(rt, s.job);
  LoadFormDefinition(rt, s.job, s.view.SelectedFormText);
  DisableApply(s);
  rt.SwitchInProgress = false;
  RefreshEditingView(s);
}

void ToggleMainFunctions(ConsoleSession& s) { s.view.MainFunctionsEnabled = !s.view.MainFunctionsEnabled; }

// The comparison is exact, case included: with the entries "A4" and "A5", the text "a4" becomes
// "A4". An empty list offers no replacement, so the text then stays.
void KeepListedChoice(ConsoleSession& s, TextSetting setting, const std::vector<std::string>& entries) {
  if (entries.empty()) return;
  const std::string& text = s.rt.settings.text(setting);
  for (const std::string& entry : entries)
    if (entry == text) return;
  // It stands for what the user typed, and follows as that edit would.
  s.rt.settings.set(setting, entries.front(), SettingOrigin::User);
}

}  // namespace zorv
