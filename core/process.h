// What a program holds for as long as it runs, job or not: folders, run mode,
// settings and their stores, brand, tables, the log's own state and the
// wiring of the layers above core. Job code reads it through `const`; only
// start-up, the settings stores and the console change it. What one job holds
// is its JobState (core/job/job_state.h); a program that runs a job holds
// both in a Runtime (core/runtime.h).
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "common/handover/port_handover.h"
#include "common/program_folder.h"
#include "core/path_map.h"
#include "core/program_services.h"
#include "core/settings/settings.h"
#include "core/settings/settings_store_state.h"
#include "core/startup/branding.h"
#include "core/tables/table_rows.h"

namespace zorv {

enum class RunMode { Console, Job, Uninstall };
enum class StorageMode { Ini, Xml, Database };

struct ProgramFolders {
  std::string ProgramFolder;  // absolute, with trailing '/'
  std::string DataRoot;       // absolute, with trailing '/'
};

// The database connection of the history's log rows (core/log/job_history.cpp).
struct JobHistoryConnection;
struct JobState;

struct LogState {
  bool InWriteLog = false;    // WriteLog is not re-entrant
  bool InAdminAlert = false;  // an alert mail is being sent: its rows raise none
  std::chrono::system_clock::time_point RunStartTime = std::chrono::system_clock::now();
  std::chrono::system_clock::time_point PreviousStamp = RunStartTime;
  // Where a record goes when the log file cannot be opened (tests replace it).
  bool EchoLostRecordsToStderr = true;
  // Database mode: where the main log rows are kept, opened on the first.
  std::shared_ptr<JobHistoryConnection> HistoryDatabase;
  std::string StatusText;  // the last line written: what the status bar shows
  // The job whose rows the log writes: its owner names the lines and the
  // user's copies, its error rows mark it failed, its database connection
  // takes the delivery status rows. None in a program without a job. Only
  // the log's own code goes through it.
  JobState* Job = nullptr;
};

struct Process {
  ProgramFolders folders;
  std::vector<std::string> Parameters;  // command line without the program
  RunMode Mode = RunMode::Console;
  StorageMode Storage = StorageMode::Ini;
  std::string SettingsConnectionString;
  // The data set whose settings and tables are loaded: "zorvdata", or
  // "zorvdata1" for incoming documents.
  std::string DataSetFolder = "zorvdata";

  Settings settings;
  SettingsStoreState stores;
  BrandProfile brand;
  // Writing a line is not a change of the program's state: code that only
  // reads the process logs through `const`.
  mutable LogState log;

  // How long a job waits for a port folder in use.
  std::chrono::milliseconds PortWaitLimit{kPortWaitLimit};
  // The pause between two tries of sending one mail.
  std::chrono::milliseconds MailRetryPause{2000};
  bool Impersonating = false;
  PathMap DrivePathMap;
  std::vector<std::string> NetworkDriveList;  // "x:\" per mapped drive
  std::vector<std::string> UncPathList;       // the local folder of each drive

  // The layers above core, as the program wired them.
  ProgramServices services;

  bool SettingsLoading = false;
  bool SwitchInProgress = false;
  bool ServiceInstalled = false;

  std::string DesktopFolder;
  std::string DocumentsFolder;
  std::string GhostscriptBinFolder = "NA";
  std::string GhostscriptLibFolder = "NA";
  // The longest wait for one outside tool; a tool still running then is
  // stopped and its output removed.
  std::chrono::seconds ToolTimeout{600};
  // The port's resident converter, which Ghostscript runs go to first
  // (core/tools/resident_conversion.h); a program that cannot start means gs.
  std::string ResidentConverterProgram = ExecutableFolder() + "zorvconverter";

  UsersTable users;
  CompanyTable company;
  CommandTable commands;
  ColorTable colours;

  // Form template selection, part of the settings as loaded: the index of
  // the current entry of the form list (0 = form 01) and the template whose
  // settings were read last.
  int CurrentFormIndex = 0;
  std::string LastReadForm;
  std::string LastReadLanguage;
};

}  // namespace zorv
