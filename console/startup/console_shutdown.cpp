#include "console/startup/console_shutdown.h"

#include <filesystem>

#include "common/folder_names.h"
#include "common/files/path_rules.h"
#include "console/settings/settings_editing.h"
#include "console/log/status_monitor.h"
#include "core/startup/shutdown.h"

namespace zorv {

void CloseConsole(ConsoleSession& s) {
  Process& rt = s.rt;
  try {
    SaveConsoleJobLog(s);
    if (rt.settings.dirty()) {
      // Closing never loses an edit: it is applied first.
      ApplyConsoleSettings(s);
    } else {
      WriteConsoleSideFiles(rt);
      const std::string temp = JoinPath(rt.folders.ProgramFolder, names::ZorvTemp);
      std::error_code ec;
      std::filesystem::remove(JoinPath(temp, "Preview.tif"), ec);
      std::filesystem::remove(JoinPath(temp, "Preview.pdf"), ec);
    }
    HandConsoleFilesToOwner(rt);
  } catch (const std::exception&) {
    // What could not be written stays as it was; the console still closes.
  }
  // The console's own temp folders (named after its GUID) go with it.
  if (s.job.folders.TempFoldersOwned) CleanJobTempFolders(rt, s.job);
  CloseProgram(rt, s.job);
}

}  // namespace zorv
