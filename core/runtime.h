// Everything one process of the main program holds: what lives as long as
// the process (folders, run mode, settings and their stores, brand, tables,
// the log's own state, the wiring of the layers above core), and the job it
// runs (`job`: identity, folders, lists, captured values, counters, the
// job's port lock and database connection). One object, passed explicitly;
// there are no hidden globals. What belongs to one job goes into JobState.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "common/files/file_lock.h"
#include "common/handover/port_handover.h"
#include "common/program_folder.h"
#include "core/startup/branding.h"
#include "core/job/job_state.h"
#include "core/path_map.h"
#include "core/program_services.h"
#include "core/settings/settings.h"
#include "core/tables/table_rows.h"
#include "core/settings/settings_store_state.h"

namespace zorv {

enum class RunMode { Console, Job, Uninstall };
enum class StorageMode { Ini, Xml, Database };

struct ProgramFolders {
  std::string ProgramFolder;  // absolute, with trailing '/'
  std::string DataRoot;       // absolute, with trailing '/'
};

// The database connection of the history's log rows (core/log/job_history.cpp).
struct JobHistoryConnection;

struct LogState {
  bool InWriteLog = false;  // WriteLog is not re-entrant
  bool InAdminAlert = false;  // an alert mail is being sent: its rows raise none
  std::chrono::system_clock::time_point RunStartTime = std::chrono::system_clock::now();
  std::chrono::system_clock::time_point PreviousStamp = RunStartTime;
  // Where a record goes when the log file cannot be opened (tests replace it).
  bool EchoLostRecordsToStderr = true;
  // Database mode: where the main log rows are kept, opened on the first.
  std::shared_ptr<JobHistoryConnection> HistoryDatabase;
};

struct Runtime {
  ProgramFolders folders;
  std::vector<std::string> Parameters;  // command line without the program
  RunMode Mode = RunMode::Console;
  StorageMode Storage = StorageMode::Ini;
  std::string SettingsConnectionString;

  Settings settings;
  SettingsStoreState stores;
  BrandProfile brand;
  JobState job;
  LogState log;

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

  std::string StatusText;  // what the status bar shows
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

  // Form template selection: the index of the current entry of the form
  // list (0 = form 01) and the template a job read last.
  int CurrentFormIndex = 0;
  std::string LastReadForm;
  std::string LastReadLanguage;
};

// The data set folder of the job ("zorvdata" or "zorvdata1").
inline const std::string& DataSetFolder(const Runtime& rt) { return rt.job.identity.DataSetFolder; }

}  // namespace zorv
