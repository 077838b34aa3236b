/*
 * Moves the console between form templates and languages, and copies one form's files onto another
 * number. SwitchToForm is the centre: it saves pending edits, points the stores at the new form
 * and language, reads the settings again and then refreshes the view; an entry chosen in the box
 * or a language tab ends up there. CurrentFormIndex counts from 0, while labels and file names
 * carry the two-digit number one higher, so index 0 is "01". CopyCurrentForm takes its source from
 * SelectedFormText, which ShowSelectedFormLanguage must have filled before.
 */
#include "console/forms/form_selection.h"

#include <filesystem>

#include "common/folder_names.h"
#include "common/files/path_rules.h"
#include "common/scoped_flag.h"
#include "common/text/text_helpers.h"
#include "console/console_navigation.h"
#include "console/startup/console_startup.h"
#include "console/forms/html_body_editor.h"
#include "console/forms/letterhead_previews.h"
#include "console/settings/settings_editing.h"
#include "core/runtime.h"
#include "core/settings/settings_store_files.h"
#include "core/settings/settings_stores.h"
#include "jobengine/output/form_templates.h"

namespace zorv {
namespace {

std::string TwoDigits(int n) { return PadLeft(std::to_string(n), 2, '0'); }

std::string FormName(const Process& rt, int index) {
  const auto names = rt.settings.lines(S::Form_Items);
  return index >= 0 && static_cast<std::size_t>(index) < names.size() ? names[index] : std::string();
}

// Fills only folders left blank, so it has to run after the reads in SwitchToForm; a folder the
// settings name is kept.
void DefaultFolders(Process& rt) {
  Settings& s = rt.settings;
  if (Trim(s.text(S::UserPath_Text)).empty()) s.set(S::UserPath_Text, JoinPath(rt.folders.DataRoot, names::UserData));
  if (Trim(s.text(S::BilvaneAttachments_Text)).empty())
    s.set(S::BilvaneAttachments_Text, JoinPath(rt.folders.DataRoot, names::SupportingDocuments));
}

}  // namespace

std::string SelectedLanguageCode(const ConsoleSession& s) {
  const auto& codes = s.view.LanguageCodes;
  // Without a tab at this index, as with an empty code list, the default language stands in.
  if (s.view.LanguageTab >= 0 && static_cast<std::size_t>(s.view.LanguageTab) < codes.size())
    return codes[s.view.LanguageTab];
  return s.rt.settings.text(S::DefaultLanguage_Text);
}

void SwitchToForm(ConsoleSession& s, int index) {
  Process& rt = s.rt;
  if (rt.settings.dirty() && IsConsoleProcess(rt, s.job)) {
    // The edits belong to the form shown until now.
    SaveGlobalSettings(rt);
    SaveFormNames(rt);
    SaveFormLanguageSettings(rt, s.job);
    SaveFormSettings(rt, s.job);
    HandConsoleFilesToOwner(rt);
    rt.settings.clearDirty();
    s.view.ApplyEnabled = false;
    s.view.CancelEnabled = false;
  }
  const auto names = rt.settings.lines(S::Form_Items);
  // An index outside the list, negative or past its end, opens the first form.
  rt.CurrentFormIndex = index >= 0 && static_cast<std::size_t>(index) < names.size() ? index : 0;
  SetFormStoreFiles(rt, TwoDigits(rt.CurrentFormIndex + 1), SelectedLanguageCode(s));
  {
    // While this flag is up HtmlBodyChanged returns at once, so the settings read here do not load
    // a body file one by one; ShowMailBodyHtml does it once after the block.
    const ScopedFlag switching(rt.SwitchInProgress);
    // The reset has to precede the reads, or it would wipe what they bring in.
    ResetFormSettings(rt);
    ReadFormSettings(rt, s.job);
    ReadFormLanguageSettings(rt, s.job);
    ReadGlobalSettings(rt, s.job);
    ReadFormNames(rt, s.job);
    DefaultFolders(rt);
    rt.services.RestorePrinterChecks(rt, s.job);
  }
  const std::string name = FormName(rt, rt.CurrentFormIndex);
  if (!name.empty()) rt.settings.set(S::Form_Text, name);
  ShowSelectedFormLanguage(s);
  RefreshEditingView(s);
  RefreshPdfPreviews(s);
  ShowMailBodyHtml(s);
}

void SwitchToChosenForm(ConsoleSession& s, int index) {
  const std::string name = FormName(s.rt, index);
  // "12. Reserved" at index 11 opens form 01, while a reserved entry at index 25 or above is
  // opened as chosen.
  if (name.size() > 2 && name.substr(2) == ". Reserved" && index < 25) index = 0;
  SwitchToForm(s, index);
}

void RenameCurrentForm(ConsoleSession& s) {
  Process& rt = s.rt;
  const std::string text = rt.settings.text(S::Form_Text);
  if (Trim(text).empty()) return;
  auto names = rt.settings.lines(S::Form_Items);
  // A negative index turns into a huge unsigned number here, so it too fails the range test before
  // names is indexed.
  if (static_cast<std::size_t>(rt.CurrentFormIndex) >= names.size() || names[rt.CurrentFormIndex] == text) return;
  names[rt.CurrentFormIndex] = text;
  rt.settings.setLines(S::Form_Items, names, SettingOrigin::User);
}

void SwitchFormLanguage(ConsoleSession& s, int tab) {
  // The tab moves first because SwitchToForm asks SelectedLanguageCode for the new store files;
  // edits still pending are saved there before the stores change.
  s.view.LanguageTab = tab;
  SwitchToForm(s, s.rt.CurrentFormIndex);
}

void ShowDefaultLanguageFirst(ConsoleSession& s) {
  auto& codes = s.view.LanguageCodes;
  const std::string language = Trim(s.rt.settings.text(S::DefaultLanguage_Text));
  // The comparison ignores case, so "nl" with "NL" already in front causes no switch and no
  // reading again.
  if (codes.empty() || EqualsIgnoreCase(codes.front(), language)) return;
  if (!MoveLanguageToFront(codes, language)) return;
  SwitchFormLanguage(s, 0);
}

void ShowSelectedFormLanguage(ConsoleSession& s) {
  const bool languagePage = s.view.Page == PageMail || s.view.Page == PageFax;
  s.view.SelectedLanguageText = languagePage ? SelectedLanguageCode(s) : std::string();
  s.view.SelectedLanguageLabelVisible = languagePage;
  s.view.SelectedFormText = TwoDigits(s.rt.CurrentFormIndex + 1);
}

std::vector<std::string> CopyFormTargets(const ConsoleSession& s) {
  std::vector<std::string> targets;
  for (int n = 1; n <= 99; ++n)
    if (n != s.rt.CurrentFormIndex + 1) targets.push_back(TwoDigits(n));
  return targets;
}

void CopyCurrentForm(ConsoleSession& s, const std::string& target) {
  Process& rt = s.rt;
  if (Trim(target).empty()) return;
  const std::string source = s.view.SelectedFormText.substr(0, 2);
  if (target == source) {
    s.prompter.Inform(PromptKind::Info, "Source and destination are the same!\r\n\r\nNothing copied!");
    return;
  }
  const std::string name = Trim(FormName(rt, ToIntDef(source, 1) - 1));
  const std::string folder = FormFolder(rt);
  const std::string stem = rt.brand.FilePrefix + "form" + target;
  std::error_code ec;
  // With the error code passed in, a failed check gives false instead of an exception.
  const bool iniExists = std::filesystem::exists(JoinPath(folder, stem + ".ini"), ec);
  const bool txtExists = std::filesystem::exists(JoinPath(folder, stem + ".txt"), ec);
  // Only Yes goes on; No and Cancel both end the copy with nothing saved or written.
  const auto warn = [&](std::string text, std::vector<PromptReply> buttons) {
    return s.prompter.Ask(Prompt{PromptKind::Warning, std::move(text), std::move(buttons)}) == PromptReply::Yes;
  };
  // An existing settings file takes two confirmations, since the copy replaces that form's e-mail,
  // fax and archive settings as well.
  if (iniExists) {
    if (!warn("The destination form already exists!\r\n\r\nAll settings of the specified destination form will be lost!\r\n"
              "This includes e-mail, fax and archive settings!\r\n\r\nOverwrite all settings of this form?",
              {PromptReply::Yes, PromptReply::No, PromptReply::Cancel}))
      return;
    if (!warn("Are you sure that you want to\r\noverwrite all settings of this form?\r\nwith the settings of form #" + source +
                  " (" + name + ")",
              {PromptReply::Yes, PromptReply::No}))
      return;
  } else if (txtExists) {
    return;
  } else if (!warn("Are you sure that you want to copy all settings of\r\nform #" + source + " (" + name + ")  to form #" +
                       target,
                   {PromptReply::Yes, PromptReply::No})) {
    return;
  }
  // Saving comes before the copy, which works from the form's files, so edits still on screen
  // reach the target too.
  ApplyConsoleSettings(s);
  CopyFormSettings(rt, source, target);
  HandConsoleFilesToOwner(rt);
  s.prompter.Inform(PromptKind::Info, "Form #" + source + " has been copied to Form #" + target);
}

}  // namespace zorv
