#include "core/startup/startup.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "common/folder_names.h"
#include "common/handover/job_process_retry.h"
#include "common/text/name_helpers.h"
#include "common/files/path_rules.h"
#include "common/process/system_info.h"
#include "common/text/text_helpers.h"
#include "core/startup/brand_selection.h"
#include "core/startup/command_line.h"
#include "core/startup/company_switch.h"
#include "core/startup/installation_files.h"
#include "core/log/job_log.h"
#include "core/startup/job_user.h"
#include "core/startup/port_environment.h"
#include "core/startup/run_as.h"
#include "core/settings/secret_stores.h"
#include "core/settings/settings_stores.h"
#include "core/startup/shutdown.h"
#include "core/startup/spool_handover.h"
#include "core/startup/startup_folders.h"
#include "core/startup/startup_settings.h"
#include "core/tables/tables.h"
#include "core/tools/converter_start.h"
#include "core/tools/resident_conversion.h"

namespace zorv {
namespace {

namespace fs = std::filesystem;

void LogError(Runtime& rt, const std::string& message) {
  std::string m = message;
  ReplaceAllExact(m, "\r", " ");
  ReplaceAllExact(m, "\n", " ");
  WriteLog(rt, "Error: " + m, LogNormal);
  WriteLog(rt, "Error: " + m, LogDetail);
}

// The job cannot have its port folder: another job kept it past the wait.
void LogPortFolderBusy(Runtime& rt) {
  const JobIdentity& job = rt.job.identity;
  WriteLog(rt,
           JobLogRecord({"84", SystemDateTimeText(std::chrono::system_clock::now()), job.UserName, "ALL",
                         "Port folder " + rt.job.folders.PortTempFolder +
                             " stayed in use by another job; the job was not run.",
                         "-", job.DocumentName, job.JobPort, "Failed", job.MachineName, ""}),
           LogRecord);
}

// vdd/vdd.ini: the data root, and the run-as account for a job with a user.
void ReadSetupUser(Runtime& rt) {
  JobIdentity& job = rt.job.identity;
  Settings& s = rt.settings;
  auto setup = ReadSetupUserFile(rt.folders.ProgramFolder);
  if (!setup) return;
  rt.folders.DataRoot = LocalDataRoot(*setup, rt.folders.ProgramFolder);
  if (IsWindowsRootedPath(setup->DataRoot)) LogUnmappedPath(rt, setup->DataRoot);
  const PortVariables port = ReadPortMonitorVariables();
  if (job.UserName.empty()) job.UserName = port.User;
  if (job.JobPort.empty()) job.JobPort = port.Port;
  if (Trim(job.UserName).empty()) return;
  s.set(S::RunAsUserUserName_Text, setup->UserName);
  s.set(S::RunAsUserPassword_Text, setup->Password);
  s.set(S::RunAsUserDomain_Text, setup->Domain);
  ImpersonateSetupUser(rt);
  s.set(S::RunAsUserUserName_Text, "");
  s.set(S::RunAsUserPassword_Text, "");
  s.set(S::RunAsUserDomain_Text, "");
}

void ReadRoutedJob(Runtime& rt) {
  JobIdentity& job = rt.job.identity;
  WriteLog(rt, "queue: " + job.DocumentName, LogDebug5);
  ReadRoutedDocumentName(job);
  if (rt.Storage == StorageMode::Database) SelectJobCompany(rt);
  WriteLog(rt, "redmon_company : " + job.RoutedCompany, LogDebug4);
  WriteLog(rt, "redmon_machine : " + job.MachineName, LogDebug4);
  WriteLog(rt, "redmon_user : " + job.UserName, LogDebug4);
  WriteLog(rt, "redmon_docname : " + job.DocumentName, LogDebug4);
  WriteLog(rt, "redmon_job : " + job.JobId, LogDebug4);
  WriteLog(rt, "redmon_queue : ", LogDebug4);
  WriteLog(rt, "redmon_queue_directory : " + job.QueueDirectory, LogDebug4);
  WriteLog(rt, "redmon_formnumber : " + job.RoutedFormField, LogDebug4);
}

// Settings, job fields, folders and tables: the part of start-up that runs
// with every exception caught.
void LoadJobContext(Runtime& rt) {
  JobIdentity& job = rt.job.identity;
  Settings& s = rt.settings;
  s.clearDirty();
  ReadGlobalSettings(rt, rt.job);
  // Stores that hold passwords and that other accounts can read (copied in,
  // or written by an older build) are closed to them.
  TightenSecretStores(rt);
  ReadFormNames(rt, rt.job);
  NormaliseSeparatorSetting(rt.settings);
  FillLocaleDefaults(rt);

  ReadPortMonitorEnvironmentSecondPass(job);
  if (IsPortRoutedDocumentName(job.DocumentName)) ReadRoutedJob(rt);
  if (!Trim(job.UserName).empty() && s.text(S::JobOwnerSource_Text) == "Machine Name")
    job.UserName = StripFolderName(job.MachineName);
  UseFallbackUserWhenUnusable(rt);

  BuildJobDescription(job);
  job.VariablesOwner = job.UserName;
  DefaultUserFolders(rt);
  job.JobId = PadJobId(job.JobId);
  CreateProgramFolders(rt);

  EnsureUserFolderTree(rt, std::string(names::DefaultUser));
  if (rt.brand.BrandMode == BrandKind::Invoice && rt.brand.BrandSubMode == 2)
    EnsureUserFolderTree(rt, std::string(names::AllUsersFolder));

  SetDesktopFolders(rt);
  job.JobTime = std::chrono::system_clock::now();
  job.JobDataHead.clear();
  rt.services.FillJobPrinterLists(rt, rt.job);

  SetFormStoreFiles(rt, "01", s.text(S::DefaultLanguage_Text));
  if (job.UserName.empty()) {
    ReadFormSettings(rt, rt.job);
    ReadFormLanguageSettings(rt, rt.job);
  }
  DefaultUserFolders(rt);

  LoadCompany(rt, rt.job);
  SetDefaultUserFromMailAccount(rt);
  LoadUsers(rt, rt.job, "");
  LoadCommands(rt, rt.job);

  if (!Trim(job.UserName).empty()) {
    EnsureUserFolderTree(rt, job.UserName);
    if (s.text(S::JobOwnerSource_Text) == "Machine Name" && !Trim(job.MachineName).empty())
      EnsureUserFolderTree(rt, StripFolderName(job.MachineName));
  }
  rt.SettingsLoading = false;
}

}  // namespace

void BuildJobDescription(JobIdentity& job) {
  job.JobDescription = job.DocumentName + " from " + Trim(job.UserName) + " at " + Trim(SafeFolderName(job.MachineName));
  job.JobDescriptionPlain =
      job.DocumentName + " from " + Trim(job.UserName) + " at " + StripDoubleBackslashes(Trim(job.MachineName));
}

int StartProgram(Runtime& rt, const std::vector<std::string>& parameters, const std::string& executable) {
  JobIdentity& job = rt.job.identity;
  rt.Parameters = parameters;
  const CommandLine line{parameters};

  rt.log.RunStartTime = rt.log.PreviousStamp = std::chrono::system_clock::now();
  ForgetConverterNotStarted();
  job.JobForm = "01";
  job.JobGuid = NewGuidText();
  ResetFormSettings(rt);

  // Every path is made from this absolute folder; the process keeps the
  // working folder it was started in.
  rt.folders.ProgramFolder = ProgramFolder();
  ReadStartupModes(rt, line);
  ReadPortMonitorEnvironmentFirstPass(job);
  rt.folders.DataRoot = rt.folders.ProgramFolder;

  SetPortTempFolders(rt);
  if (!HoldsPortTempFolder(rt)) {
    LogPortFolderBusy(rt);
    return JobProcessRetry;
  }
  if (line.IsSingleDataFile() && !line.IsUninstall()) CopySpoolFile(rt, parameters[0]);
  ReadSetupUser(rt);
  if (!parameters.empty() && !line.IsTask())
    rt.job.folders.SpoolFile = JoinPath(rt.job.folders.PortTempFolder, names::SpoolFileName);
  TakeScanDocument(rt);
  SelectBrandProfile(rt, executable);
  std::error_code ec;
  rt.ServiceInstalled = fs::exists(JoinPath(rt.folders.ProgramFolder, names::ServiceInstalledMarkerName), ec);

  if (line.IsUninstall()) {
    rt.services.TerminateClientViewers(rt);
    rt.services.DeletePrinters(rt);
    job.UserName = "EwwMwoykXrpbDmgNzrZsbsPunp";
    rt.Mode = RunMode::Uninstall;
    // The removal is no job: it leaves no record in the job log.
    CleanJobTempFolders(rt, rt.job);
    rt.job.PortLock.release();
    return 0;
  }

  rt.GhostscriptBinFolder = "NA";
  rt.GhostscriptLibFolder = "NA";
  rt.job.PageHasNoDestination = true;
  rt.job.PageAlsoPrinted = false;
  rt.SettingsLoading = true;
  rt.DataSetFolder = std::string(names::ZorvData);

  try {
    LoadJobContext(rt);
    const bool spoolExists = fs::exists(JoinPath(rt.job.folders.PortTempFolder, names::SpoolFileName), ec);
    if (parameters.empty() || (line.IsSingleDataFile() && !spoolExists)) {
      rt.Mode = RunMode::Console;
      if (parameters.empty()) return 0;
      // Data that could neither be copied nor explained leaves nothing to run,
      // and a job process has no console to fall back to.
      WriteLog(rt, "Error: the job's data could not be copied to " + rt.job.folders.PortTempFolder, LogNormal);
      CleanJobTempFolders(rt, rt.job);
      rt.job.PortLock.release();
      return JobProcessFailed;
    }

    rt.Mode = RunMode::Job;
    ImpersonateSetupUser(rt);
    HoldConverterStartsUntilJobEnd();
    rt.services.RunJob(rt);
    // Under the job's account, as the job would have started it.
    for (const std::string& why : StartHeldConverters())
      WriteLog(rt, " - resident converter not used: " + why, LogNormal);
    RevertImpersonation(rt);
  } catch (const std::exception& e) {
    LogError(rt, e.what());
    CloseProgram(rt, rt.job);
    return JobProcessFailed;
  }
  CloseProgram(rt, rt.job);
  // A job that logged an error row failed, and its port program says so.
  if (rt.job.ErrorRows == 0) return JobProcessDone;
  return ConverterNotStarted() ? JobProcessRetry : JobProcessFailed;
}

}  // namespace zorv
