// One running viewer: the user's folder it works in, who it runs for, the
// session lock it holds for its whole life, and the seams to its user.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "common/files/file_lock.h"
#include "common/prompter.h"
#include "common/shell.h"
#include "core/process.h"
#include "core/settings/viewer_settings_files.h"
#include "viewer/log_intake.h"
#include "viewer/output_tray.h"
#include "viewer/viewer_edition.h"

namespace zorv {

struct ViewerSession {
  ViewerSession(Process& process, Prompter& p, Shell& sh) : rt(process), prompter(p), shell(sh) {}

  Process& rt;
  Prompter& prompter;
  Shell& shell;

  ViewerEdition Edition;
  std::string Folder;        // the user's folder, no trailing '/'
  std::string Account;       // the account the viewer runs as
  std::string Computer;
  std::string ViewerUserName;  // the folder's name; the account for a name under 2 characters
  std::string Build;         // "Build <n>" of the program
  std::string StartName;     // argv[0]
  std::string StartPath;     // the file it was started from
  bool ShowWindow = false;   // started with a parameter
  bool CloseRequested = false;
  FileLock Lock;             // scrivanezorvview.lck, held until the program ends
  ViewerLog Log;             // the log list, its counters and the jobs' status
  std::vector<std::string> Printers;  // offered in Printer1 to Printer6
  std::string FaxPrinter;    // what the Fax action prints to; empty when none
  // A mail job or the e-mail step runs: the intake and the job pump wait.
  bool MailJobBusy = false;
  TrayLedger Ledger;         // pages removed from the tray before their records came
  std::set<std::string> LinkJobsHandled;  // link jobs carried out since the start
};

// Form1's caption: the edition's prefix, the user and the build.
std::string ViewerCaption(const ViewerSession& session);
// The edition's settings and scan template files in the user's folder.
ViewerSettingsFiles ViewerFiles(const ViewerSession& session);

}  // namespace zorv
