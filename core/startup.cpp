#include "core/startup.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "common/folder_names.h"
#include "common/name_helpers.h"
#include "common/path_rules.h"
#include "common/system_info.h"
#include "common/text_helpers.h"
#include "core/brand_selection.h"
#include "core/command_line.h"
#include "core/company_switch.h"
#include "core/installation_files.h"
#include "core/job_log.h"
#include "core/port_environment.h"
#include "core/run_as.h"
#include "core/settings_stores.h"
#include "core/shutdown.h"
#include "core/spool_handover.h"
#include "core/startup_folders.h"
#include "core/startup_settings.h"
#include "core/tables.h"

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

// vdd/vdd.ini: the data root, and the run-as account for a job with a user.
void ReadSetupUser(Runtime& rt) {
  JobIdentity& job = rt.job.identity;
  Settings& s = rt.settings;
  auto setup = ReadSetupUserFile(rt.folders.ProgramFolder);
  if (!setup) return;
  rt.folders.DataRoot = LocalDataRoot(*setup, rt.folders.ProgramFolder);
  if (IsWindowsRootedPath(setup->DataRoot)) LogUnmappedPath(rt, setup->DataRoot);
  if (job.UserName.empty()) job.UserName = GetEnv("REDMON_USER");
  if (job.JobPort.empty()) job.JobPort = GetEnv("REDMON_PORT");
  if (Trim(job.UserName).empty()) return;
  s.set("RunAsUserUserName.Text", setup->UserName);
  s.set("RunAsUserPassword.Text", setup->Password);
  s.set("RunAsUserDomain.Text", setup->Domain);
  ImpersonateSetupUser(rt);
  s.set("RunAsUserUserName.Text", "");
  s.set("RunAsUserPassword.Text", "");
  s.set("RunAsUserDomain.Text", "");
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
  ReadGlobalSettings(rt);
  ReadFormNames(rt);
  DeriveGlobalOptions(rt);
  FillLocaleDefaults(rt);

  ReadPortMonitorEnvironmentSecondPass(job);
  if (IsRoutedDocumentName(job.DocumentName)) ReadRoutedJob(rt);
  if (!Trim(job.UserName).empty() && s.text("JobOwnerSource.Text") == "Machine Name")
    job.UserName = StripFolderName(job.MachineName);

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
  rt.services.FillJobPrinterLists(rt);

  SetFormStoreFiles(rt, "01", s.text("DefaultLanguage.Text"));
  if (job.UserName.empty()) {
    ReadFormSettings(rt);
    ReadFormLanguageSettings(rt);
  }
  DefaultUserFolders(rt);
  rt.LetterheadMode = (s.checked("LHBG.Checked") || s.checked("LHBGTrans.Checked")) ? "background" : "stamp";
  rt.WatermarkMode = s.checked("WMBG.Checked") ? "background" : "stamp";

  LoadCompany(rt);
  SetDefaultUserFromMailAccount(rt);
  LoadUsers(rt, "");
  LoadCommands(rt);

  if (!Trim(job.UserName).empty()) {
    EnsureUserFolderTree(rt, job.UserName);
    if (s.text("JobOwnerSource.Text") == "Machine Name" && !Trim(job.MachineName).empty())
      EnsureUserFolderTree(rt, StripFolderName(job.MachineName));
  }
  rt.SettingsLoading = false;
  std::string charTable = s.text("CharacterTable.Text");
  rt.XmlTextEncoding = Trim(ToLower(SplitFirst(charTable, " ")));
}

}  // namespace

void BuildJobDescription(JobIdentity& job) {
  job.JobDescription = job.DocumentName + " from " + Trim(job.UserName) + " at " + Trim(SafeFolderName(job.MachineName));
  job.JobDescriptionPlain =
      job.DocumentName + " from " + Trim(job.UserName) + " at " + StripDoubleBackslashes(Trim(job.MachineName));
}

int FormCreate(Runtime& rt, const std::vector<std::string>& parameters, const std::string& executable) {
  JobIdentity& job = rt.job.identity;
  rt.Parameters = parameters;
  const CommandLine line{parameters};

  rt.log.RunStartTime = rt.log.PreviousStamp = std::chrono::system_clock::now();
  job.JobForm = "01";
  job.JobGuid = NewGuidText();
  ResetFormSettings(rt);
  std::string charTable = rt.settings.text("CharacterTable.Text");
  rt.XmlTextEncoding = Trim(ToLower(SplitFirst(charTable, " ")));

  // Every path is made from this absolute folder; the process keeps the
  // working folder it was started in.
  rt.folders.ProgramFolder = ProgramFolder();
  ReadStartupModes(rt, line);
  ReadPortMonitorEnvironmentFirstPass(job);
  rt.folders.DataRoot = rt.folders.ProgramFolder;

  SetPortTempFolders(rt);
  const bool spoolReady = line.IsSingleDataFile() ? CopySpoolFile(rt, parameters[0]) : true;
  ReadSetupUser(rt);
  if (!parameters.empty() && !line.IsTask())
    rt.folders.SpoolFile = JoinPath(rt.folders.PortTempFolder, names::SpoolFileName);
  TakeScanDocument(rt);
  SelectBrandProfile(rt, executable);
  std::error_code ec;
  rt.ServiceInstalled = fs::exists(JoinPath(rt.folders.ProgramFolder, names::ServiceInstalledMarkerName), ec);

  if (line.IsUninstall()) {
    rt.services.TerminateClientViewers(rt);
    rt.services.DeletePrinters(rt);
    job.UserName = "EwwMwoykXrpbDmgNzrZsbsPunp";
    rt.Mode = RunMode::Uninstall;
    FormClose(rt);
    return 0;
  }

  rt.GhostscriptBinFolder = "NA";
  rt.GhostscriptLibFolder = "NA";
  rt.job.PageHasNoDestination = true;
  rt.job.PageAlsoPrinted = false;
  rt.SettingsLoading = true;
  job.DataSetFolder = std::string(names::ZorvData);

  try {
    LoadJobContext(rt);
    const bool spoolExists = fs::exists(JoinPath(rt.folders.PortTempFolder, names::SpoolFileName), ec);
    if (parameters.empty() || (line.IsSingleDataFile() && !spoolExists)) {
      rt.Mode = RunMode::Console;
      if (parameters.empty()) return 0;
      // Data that could neither be copied nor explained leaves nothing to run,
      // and a job process has no console to fall back to.
      WriteLog(rt, "Error: the job's data could not be copied to " + rt.folders.PortTempFolder, LogNormal);
      CleanJobTempFolders(rt);
      return spoolReady ? 0 : 1;
    }

    rt.Mode = RunMode::Job;
    ImpersonateSetupUser(rt);
    rt.services.RunJob(rt);
    RevertImpersonation(rt);
  } catch (const std::exception& e) {
    LogError(rt, e.what());
    FormClose(rt);
    return 1;
  }
  FormClose(rt);
  return 0;
}

}  // namespace zorv
