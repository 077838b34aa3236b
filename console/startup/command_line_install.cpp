/*
 * Installs or removes the printer without a window, reporting on the two streams passed in and
 * through the return value. Installing gets its folders, brand and settings from StartProgram;
 * removal does not call it and fills in just the folders, brand, service state and run mode itself
 * before it touches a printer.
 */
#include "console/startup/command_line_install.h"

#include <ostream>

#include "common/folder_names.h"
#include "common/text/name_helpers.h"
#include "common/files/path_rules.h"
#include "common/program_folder.h"
#include "common/text/text_helpers.h"
#include "common/files/whole_file.h"
#include "console/console_services.h"
#include "console/printers/printer_installation.h"
#include "core/startup/brand_selection.h"
#include "core/startup/installation_files.h"
#include "core/startup/startup.h"
#include "core/startup/startup_folders.h"

namespace zorv {

int InstallFromCommandLine(Runtime& rt, const std::string& executable, std::ostream& out, std::ostream& errors) {
  // Without parameters start-up loads what a console loads and makes the
  // program's folders.
  StartProgram(rt, {}, executable);
  const std::string name = rt.brand.DisplayName;
  const std::string error = InstallVirtualPrinter(rt, name, rt.brand.PortBase);
  // Done before the printer's error is looked at, so the files made by start-up are handed over
  // even when the printer could not be installed.
  const auto account = HandProgramFilesToJobAccount(rt);
  if (!error.empty()) {
    errors << "ERROR: could not create printer '" << name << "': " << error << "\n";
    return 1;
  }
  const std::string compact = CompactFolderName(Trim(name));
  const auto queues = PortQueueNames(compact);
  out << "Printer '" << name << "' installed: class " << compact << " with the queues " << queues.front() << " to "
      << queues.back() << " on the backend " << JoinPath(CupsBackendFolder(), "zorv") << "\n";
  // The printer is in place by now and has been announced on `out`, yet the result is 1, as its
  // jobs would have no account to run as.
  if (!account) {
    errors << "ERROR: no account to run jobs as: give " << JoinPath(rt.folders.ProgramFolder, "zorvtemp")
           << " to the service account, or set a run-as account\n";
    return 1;
  }
  out << "Jobs run as " << account->Name << "; the program folder is " << rt.folders.ProgramFolder << "\n";
  return 0;
}

int UninstallFromCommandLine(Runtime& rt, const std::string& executable, std::ostream& out, std::ostream& errors) {
  rt.folders.ProgramFolder = ProgramFolder();
  // The program folder serves as data root unless a setup user file can be read and names another.
  rt.folders.DataRoot = rt.folders.ProgramFolder;
  if (auto setup = ReadSetupUserFile(rt.folders.ProgramFolder))
    rt.folders.DataRoot = LocalDataRoot(*setup, rt.folders.ProgramFolder);
  SelectBrandProfile(rt, executable);
  rt.ServiceInstalled = FileExists(JoinPath(rt.folders.ProgramFolder, names::ServiceInstalledMarkerName));
  rt.Mode = RunMode::Uninstall;
  TerminateClientViewers(rt);
  const PrinterRemoval removal = RemoveVirtualPrinters(rt);
  for (const std::string& removed : removal.Removed) out << "Removed " << removed << "\n";
  // Said only when nothing failed either; a run with failures alone prints just the errors.
  if (removal.Removed.empty() && removal.Failures.empty()) out << "Nothing to remove\n";
  for (const std::string& failure : removal.Failures) errors << "ERROR: " << failure << "\n";
  return removal.Failures.empty() ? 0 : 1;
}

}  // namespace zorv
