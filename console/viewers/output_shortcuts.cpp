/*
 * Turns function keys and form bar clicks into calls on the session's shell; where a user's folder
 * is needed and cannot be named, nothing is opened.
 */
#include "console/viewers/output_shortcuts.h"

#include "common/folder_names.h"
#include "common/text/name_helpers.h"
#include "common/files/path_rules.h"
#include "common/process/system_info.h"
#include "core/startup/user_folders.h"

namespace zorv {

std::optional<std::string> ConsoleUserFolder(const Process& rt) {
  const std::string user =
      rt.settings.text(S::JobOwnerSource_Text) == "Machine Name" ? ComputerName() : CurrentUserName();
  return UserFolderPath(rt, UserFolderName(user));
}

FunctionKeyResult ConsoleFunctionKey(ConsoleSession& s, int key) {
  switch (key) {
    case 10:
      // Without a user folder the key counts as not handled and the shell is not called.
      if (const auto folder = ConsoleUserFolder(s.rt)) {
        s.shell.ShowInFolder(JoinPath(*folder, names::OutputTray));
        return FunctionKeyResult::Shown;
      }
      return FunctionKeyResult::None;
    case 9: s.shell.Open(s.rt.folders.ProgramFolder + std::string(names::ZorvPrint)); return FunctionKeyResult::Shown;
    case 8: s.shell.Open(s.rt.folders.ProgramFolder + std::string(names::ZorvScan)); return FunctionKeyResult::Shown;
    case 1:
      // Nothing is opened here for F1; the result tells the caller to show the help window.
      return s.rt.brand.BrandMode == BrandKind::Invoice ? FunctionKeyResult::None : FunctionKeyResult::VariablesHelp;
    default: return FunctionKeyResult::None;
  }
}

// Gives no message when the user's folder cannot be named.
void ShowFrontPaperTray(ConsoleSession& s) {
  if (const auto folder = ConsoleUserFolder(s.rt)) s.shell.ShowInFolder(JoinPath(*folder, "Paper in Front Tray/Page 1"));
}

}  // namespace zorv
