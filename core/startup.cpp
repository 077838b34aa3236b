#include "core/startup.h"

#include <fcntl.h>
#include <langinfo.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>

#include "common/file_lock.h"
#include "common/folder_names.h"
#include "common/name_helpers.h"
#include "common/path_rules.h"
#include "common/system_info.h"
#include "common/text_helpers.h"
#include "console/console_services.h"
#include "core/command_line.h"
#include "core/form_templates.h"
#include "core/installation_files.h"
#include "core/job_log.h"
#include "core/job_sniffing.h"
#include "core/port_environment.h"
#include "core/run_as.h"
#include "core/settings_stores.h"
#include "core/shutdown.h"
#include "core/tables.h"
#include "core/variable_engine.h"
#include "jobengine/job_pipeline.h"

namespace zorv {
namespace {

namespace fs = std::filesystem;

std::string Under(const Runtime& rt, std::string_view folder) { return JoinPath(rt.folders.ProgramFolder, folder); }

// The data file opened before the process switched accounts.
bool CopyFromFd(int fd, const std::string& target) {
  if (::lseek(fd, 0, SEEK_SET) < 0) return false;
  UniqueFd out(::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  if (!out.valid()) return false;
  char buf[65536];
  while (true) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    if (!WriteAll(out.get(), std::string_view(buf, static_cast<std::size_t>(n)))) return false;
  }
}

std::string Now() { return SystemDateTimeText(std::chrono::system_clock::now()); }

std::string FolderOf(const std::string& path) {
  std::string native = NativePath(path);
  std::size_t slash = native.rfind('/');
  return slash == std::string::npos ? std::string("./") : native.substr(0, slash + 1);
}

// Settings derived once the global settings are read.
void DeriveGlobalOptions(Runtime& rt) {
  Settings& s = rt.settings;
  rt.GhostscriptFitOption = s.checked("PDFFitPage.Checked") ? "-dPDFFitPage " : "";
  std::string sep = Trim(s.text("SepChar.Text"));
  s.set("SepChar.Text", CharCount(sep) == 1 ? sep : "~");
  rt.PdfxOption = s.checked("pdfxx.Checked") ? "-dPDFX=true" : "";
  if (s.checked("pdfax.Checked")) rt.PdfxOption = "-dPDFA";
  rt.PDFEmbedX = s.checked("PDFEmbed.Checked") ? " -dEmbedAllFonts=true " : "";
}

// Blank locale-dependent settings get the locale's values, then are saved.
void FillLocaleDefaults(Runtime& rt) {
  Settings& s = rt.settings;
  bool filled = false;
  if (Trim(s.text("DefaultLanguage.Text")).empty()) {
    std::string abbrev = LocaleLanguageAbbrev();
    s.set("DefaultLanguage.Text", IsLanguageCode(abbrev) ? abbrev : "EN");
    filled = true;
  }
  if (Trim(s.text("DefaultCurrency.Text")).empty()) {
    s.set("DefaultCurrency.Text", LocaleCurrencySymbol());
    filled = true;
  }
  if (Trim(s.text("DefaultDateSequence.Text")).empty()) {
    std::string order;
    for (char c : ToUpper(nl_langinfo(D_FMT)))
      if ((c == 'D' || c == 'M' || c == 'Y') && order.find(c) == std::string::npos) order += c;
    // strftime spells the date fields %d %m %y; translate their letters.
    if (order.size() != 3) {
      order.clear();
      std::string fmt = nl_langinfo(D_FMT);
      for (std::size_t i = 0; i + 1 < fmt.size(); ++i) {
        if (fmt[i] != '%') continue;
        char f = fmt[i + 1];
        char letter = (f == 'd' || f == 'e') ? 'D' : (f == 'm' || f == 'b') ? 'M' : (f == 'y' || f == 'Y') ? 'Y' : 0;
        if (letter && order.find(letter) == std::string::npos) order += letter;
      }
    }
    s.set("DefaultDateSequence.Text", order.size() == 3 ? order : "DMY");
    filled = true;
  }
  if (filled) {
    SaveGlobalSettings(rt);
    SaveFormNames(rt);
  }
  bool dial = false;
  if (Trim(s.text("OrlendaCountryCode.Text")).empty()) {
    s.set("OrlendaCountryCode.Text", LocaleDialCode());
    s.set("TovrinCountryCode.Text", s.text("OrlendaCountryCode.Text"));
    dial = true;
  }
  for (const char* name : {"MSFaxDefaultCountryCode.Text", "SMSCountryCode.Text"}) {
    if (Trim(s.text(name)).empty()) {
      s.set(name, LocaleDialCode());
      dial = true;
    }
  }
  if (dial) {
    SaveGlobalSettings(rt);
    SaveFormNames(rt);
  }
  // A stored owner source other than its two items reads as the first.
  const std::string& source = s.text("JobOwnerSource.Text");
  if (source != "User Name" && source != "Machine Name") s.set("JobOwnerSource.Text", "User Name");
}

void CreateFolder(const std::string& path, bool allLevels) {
  std::error_code ec;
  if (allLevels) fs::create_directories(path, ec);
  else fs::create_directory(path, ec);
}

void DefaultUserFolders(Runtime& rt) {
  Settings& s = rt.settings;
  if (Trim(s.text("UserPath.Text")).empty()) s.set("UserPath.Text", rt.folders.DataRoot + std::string(names::UserData));
  if (Trim(s.text("BilvaneAttachments.Text")).empty())
    s.set("BilvaneAttachments.Text", rt.folders.DataRoot + std::string(names::SupportingDocuments));
}

std::string UserPath(const Runtime& rt) { return NativePath(rt.settings.text("UserPath.Text")); }

bool HasUserFolderTree(const Runtime& rt, const std::string& folder) {
  std::error_code ec;
  return fs::is_directory(JoinPath(JoinPath(UserPath(rt), folder), "Paper in Tray 20/Page 1"), ec);
}

void EnsureUserFolderTree(Runtime& rt, const std::string& user) {
  if (!HasUserFolderTree(rt, UserFolderName(user))) CreateUserFolderTree(rt, user);
}

std::string HomeOf(const std::string& user) {
  struct passwd pw;
  struct passwd* found = nullptr;
  char buf[4096];
  if (user.empty()) {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (getpwuid_r(geteuid(), &pw, buf, sizeof buf, &found) == 0 && found) return found->pw_dir;
    return {};
  }
  if (getpwnam_r(user.c_str(), &pw, buf, sizeof buf, &found) == 0 && found) return found->pw_dir;
  return {};
}

// The desktop and documents folders; a job takes its user's desktop when that
// user has one on this machine.
void SetDesktopFolders(Runtime& rt) {
  const std::string own = HomeOf("");
  rt.DesktopFolder = own.empty() ? std::string() : JoinPath(own, "Desktop");
  rt.DocumentsFolder = own.empty() ? std::string() : JoinPath(own, "Documents");
  const std::string& user = rt.job.identity.UserName;
  if (Trim(user).empty()) return;
  const std::string home = HomeOf(user);
  std::error_code ec;
  if (!home.empty() && fs::is_directory(JoinPath(home, "Desktop"), ec)) rt.DesktopFolder = JoinPath(home, "Desktop");
}

void LogError(Runtime& rt, const std::string& message) {
  std::string m = message;
  ReplaceAllExact(m, "\r", " ");
  ReplaceAllExact(m, "\n", " ");
  WriteLog(rt, "Error: " + m, LogNormal);
  WriteLog(rt, "Error: " + m, LogDetail);
}

// Job mode, from the impersonation to the end of the job.
void RunJob(Runtime& rt, const CommandLine& line) {
  JobIdentity& job = rt.job.identity;
  ImpersonateSetupUser(rt);
  if (auto task = ParseTaskCommandLine(line)) {
    job.RoutedCompany = task->Company;
    if (rt.Storage == StorageMode::Database) SelectJobCompany(rt);
    job.MachineName = StripDoubleBackslashes(task->Computer.empty() ? ComputerName() : task->Computer);
    job.UserName = task->User.empty() ? CurrentUserName() : task->User;
    // The names of the form loaded at start-up, not of the form selected below.
    const std::string formName = rt.settings.text("Form.Text");
    const std::string taskJobName = rt.settings.text("TaskJobName.Text");
    job.DocumentName = ApplyVariables(rt, formName, job.VariablesOwner);
    job.JobOwnerLower = ToLower(job.UserName);
    if (!Trim(taskJobName).empty()) job.DocumentName = ApplyVariables(rt, taskJobName, job.VariablesOwner);
    if (!task->Language.empty()) {
      WriteLog(rt, "Current language set to " + task->Language, LogDebug5);
      job.JobLanguage = task->Language;
    }
    WriteLog(rt, "REDMON_MACHINE=" + job.MachineName + " (" + task->Computer + ")", LogDebug5);
    WriteLog(rt, "REDMON_USER=" + job.UserName + " (" + task->User + ")", LogDebug5);
    rt.job.TaskVariables = task->Variables;
    ReadForm(rt, task->Form, job.JobLanguage, 99);

    const Settings& s = rt.settings;
    std::error_code ec;
    if (fs::exists(NativePath(s.text("TaskSelectQuery.Text")), ec) &&
        fs::exists(NativePath(s.text("TaskRTFTemplate1.Text")), ec) &&
        Trim(s.text("TaskODBCConnection.Text")).size() > 7) {
      job.JobPrinter = rt.brand.DisplayName;
      job.JobPort = job.JobGuid;
      job.GuidPortJob = true;
      SetPortTempFolders(rt);
      job.PortNumber = job.JobGuid.substr(job.JobGuid.size() - 2);
      RunDatabaseTask(rt, DatabaseTask{s.text("TaskODBCConnection.Text"), s.text("TaskSelectQuery.Text"),
                                       s.text("TaskRTFTemplate1.Text"), s.text("TaskRTFTemplate2.Text"),
                                       s.text("TaskUpdateQuery.Text"), s.text("TaskJobName.Text"),
                                       task->Variables, false});
    }
  }
  Timer1Timer(rt);
  RevertImpersonation(rt);
}

}  // namespace

std::string ProgramFolder() {
  if (const char* home = std::getenv("SCRIVANEZORV_HOME"); home && *home) return WithTrailingSlash(home);
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string("./") : WithTrailingSlash(exe.parent_path().string());
}

void SetPortTempFolders(Runtime& rt) {
  JobIdentity& job = rt.job.identity;
  // A port name is confined to its parent; without a port the job gets a
  // folder of its own, so it never empties the shared temp folder.
  std::string portFolder = CompactFolderName(job.JobPort);
  rt.folders.TempFoldersOwned = false;
  if (portFolder.empty()) {
    portFolder = CompactFolderName(KeepAlphanumeric(job.JobGuid));
    rt.folders.TempFoldersOwned = true;
  } else if (job.GuidPortJob) {
    rt.folders.TempFoldersOwned = true;
  }
  portFolder = ConfinedComponent(portFolder);
  rt.folders.PortTempFolder = JoinPath(Under(rt, names::ZorvTemp), portFolder);
  rt.folders.EmailTempFolder = JoinPath(Under(rt, names::ZorvTempEmail), portFolder);
  rt.folders.FaxTempFolder = JoinPath(Under(rt, names::ZorvTempFax), portFolder);
  for (const std::string* f : {&rt.folders.PortTempFolder, &rt.folders.FaxTempFolder, &rt.folders.EmailTempFolder})
    CreateFolder(*f, true);
}

bool CopySpoolFile(Runtime& rt, const std::string& dataFile) {
  JobIdentity& job = rt.job.identity;
  const std::string spool = JoinPath(rt.folders.PortTempFolder, names::SpoolFileName);
  std::error_code ec;
  CreateFolder(rt.folders.PortTempFolder, true);
  if (rt.SpoolSource.valid()) {
    if (CopyFromFd(rt.SpoolSource.get(), spool)) return true;
  } else if (fs::is_regular_file(dataFile, ec) &&
             fs::copy_file(dataFile, spool, fs::copy_options::overwrite_existing, ec) && !ec) {
    return true;
  }

  WriteLog(rt, "Cannot open Spool File under SYSTEM account " + dataFile + " -> " + spool, LogNormal);
  {
    std::ofstream out(spool, std::ios::binary | std::ios::trunc);
    out << "Cannot access Spool File at " << dataFile << " from the System account.\r\n\r\n"
        << "Please change permissions on " << FolderOf(dataFile) << " to at least READ access.";
  }
  WriteLog(rt,
           JobLogRecord({"84", Now(), job.UserName, "ALL",
                         "Cannot access spool file at " + dataFile +
                             " (access denied). Please change permissions on " + FolderOf(dataFile) + ".",
                         "-", job.DocumentName, job.JobPort, "Failed", job.MachineName, ""}),
           LogRecord);
  return fs::exists(spool, ec);
}

void BuildJobDescription(JobIdentity& job) {
  job.JobDescription = job.DocumentName + " from " + Trim(job.UserName) + " at " + Trim(SafeFolderName(job.MachineName));
  job.JobDescriptionPlain =
      job.DocumentName + " from " + Trim(job.UserName) + " at " + StripDoubleBackslashes(Trim(job.MachineName));
}

int FormCreate(Runtime& rt, const std::vector<std::string>& parameters) {
  JobIdentity& job = rt.job.identity;
  Settings& s = rt.settings;
  rt.Parameters = parameters;
  const CommandLine line{parameters};

  rt.log.RunStartTime = rt.log.PreviousStamp = std::chrono::system_clock::now();
  job.JobForm = "01";
  job.JobGuid = NewGuidText();
  ResetFormSettings(rt);
  {
    std::string charTable = s.text("CharacterTable.Text");
    rt.XmlTextEncoding = Trim(ToLower(SplitFirst(charTable, " ")));
  }

  rt.folders.ProgramFolder = ProgramFolder();
  if (chdir(rt.folders.ProgramFolder.c_str()) != 0) {
    // The folder may be missing in a fresh installation; it is created below.
  }

  // Companies and storage mode.
  const std::string dataBase = Under(rt, names::ZorvData);
  {
    std::error_code ec;
    const std::string companies = JoinPath(dataBase, names::CompaniesFileName);
    if (fs::exists(companies, ec)) {
      std::ifstream in(companies);
      std::string l, items;
      while (std::getline(in, l)) {
        if (!l.empty() && l.back() == '\r') l.pop_back();
        items += (items.empty() ? "" : "\n") + l;
      }
      s.set("CompanyBase.Items", items);
      if (parameters.size() == 1 && line.FirstIsNumber() && !items.empty())
        s.set("CompanyBase.Text", items.substr(0, items.find('\n')));
    }
    const std::string xml = JoinPath(dataBase, names::StorageModeFileName);
    if (fs::exists(xml, ec)) {
      std::ifstream in(xml, std::ios::binary);
      std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      ReplaceAllExact(text, "\r", "");
      ReplaceAllExact(text, "\n", "");
      rt.SettingsConnectionString = Trim(text);
      rt.Storage = rt.SettingsConnectionString.empty() ? StorageMode::Xml : StorageMode::Database;
    }
  }

  ReadPortMonitorEnvironmentFirstPass(job);
  rt.folders.DataRoot = rt.folders.ProgramFolder;

  // Spool hand-over.
  bool spoolReady = true;
  if (line.IsSingleDataFile()) {
    SetPortTempFolders(rt);
    spoolReady = CopySpoolFile(rt, parameters[0]);
  } else {
    SetPortTempFolders(rt);
  }

  if (auto setup = ReadSetupUserFile(rt.folders.ProgramFolder)) {
    rt.folders.DataRoot = WithTrailingSlash(setup->DataRoot);
    if (job.UserName.empty()) job.UserName = GetEnv("REDMON_USER");
    if (job.JobPort.empty()) job.JobPort = GetEnv("REDMON_PORT");
    if (!Trim(job.UserName).empty()) {
      s.set("RunAsUserUserName.Text", setup->UserName);
      s.set("RunAsUserPassword.Text", setup->Password);
      s.set("RunAsUserDomain.Text", setup->Domain);
      ImpersonateSetupUser(rt);
      s.set("RunAsUserUserName.Text", "");
      s.set("RunAsUserPassword.Text", "");
      s.set("RunAsUserDomain.Text", "");
    }
  }

  if (!parameters.empty() && !line.IsTask())
    rt.folders.SpoolFile = JoinPath(rt.folders.PortTempFolder, names::SpoolFileName);

  // Scan documents take their data from the scan folder.
  if (StartsWith(job.DocumentName, "Scan (PCL) | ")) {
    std::string name = job.DocumentName.substr(std::string_view("Scan (PCL) | ").size());
    if (auto scan = ConfinedPath(Under(rt, names::ZorvScan), name + ".spl")) {
      std::error_code ec;
      if (fs::is_regular_file(*scan, ec) &&
          fs::copy_file(*scan, JoinPath(rt.folders.PortTempFolder, names::SpoolFileName),
                        fs::copy_options::overwrite_existing, ec)) {
        fs::remove(*scan, ec);
        job.JobForm = "99";
        job.JobLanguage = s.text("DefaultLanguage.Text");
      }
    }
  }

  {
    std::error_code ec;
    rt.ServiceInstalled = fs::exists(Under(rt, names::ServiceInstalledMarkerName), ec);
  }

  if (line.IsUninstall()) {
    TerminateClientViewers(rt);
    DeletePrintersClick(rt);
    job.UserName = "EwwMwoykXrpbDmgNzrZsbsPunp";
    rt.Mode = RunMode::Uninstall;
    return 0;
  }

  rt.GhostscriptBinFolder = "NA";
  rt.GhostscriptLibFolder = "NA";
  rt.job.PageHasNoDestination = true;
  rt.job.PageAlsoPrinted = false;
  rt.SettingsLoading = true;
  job.DataSetFolder = std::string(names::ZorvData);

  try {
    s.clearDirty();
    ReadGlobalSettings(rt);
    ReadFormNames(rt);
    DeriveGlobalOptions(rt);
    FillLocaleDefaults(rt);

    ReadPortMonitorEnvironmentSecondPass(job);
    if (IsRoutedDocumentName(job.DocumentName)) {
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
    if (!Trim(job.UserName).empty() && s.text("JobOwnerSource.Text") == "Machine Name")
      job.UserName = StripFolderName(job.MachineName);

    BuildJobDescription(job);
    job.VariablesOwner = job.UserName;
    DefaultUserFolders(rt);
    job.JobId = PadJobId(job.JobId);
    if (!job.JobPort.empty()) SetPortTempFolders(rt);

    for (std::string_view folder : {names::ZorvVoice, names::ZorvOverlays, names::SupportingDocuments,
                                    names::ZorvPrint, names::ZorvScan, names::ZorvScanProcessed,
                                    names::ZorvAttachments, names::ZorvBackup, names::ZorvData, names::ZorvData1})
      CreateFolder(Under(rt, folder), false);
    CreateFolder(UserPath(rt), true);
    CreateFolder(Under(rt, names::ZorvLog), false);
    CreateFolder(JoinPath(rt.folders.DataRoot, names::ZorvLog), true);
    CreateFolder(Under(rt, names::ZorvTemp), false);
    SetPortTempFolders(rt);

    EnsureUserFolderTree(rt, std::string(names::DefaultUser));
    if (rt.brand.BrandMode == 3 && rt.brand.BrandSubMode == 2)
      EnsureUserFolderTree(rt, std::string(names::AllUsersFolder));

    SetDesktopFolders(rt);
    job.JobTime = std::chrono::system_clock::now();
    job.JobDataHead.clear();
    FillJobPrinterLists(rt);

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

    std::error_code ec;
    const bool spoolExists = fs::exists(JoinPath(rt.folders.PortTempFolder, names::SpoolFileName), ec);
    if (parameters.empty() || (line.IsSingleDataFile() && !spoolExists)) {
      rt.Mode = RunMode::Console;
      if (!parameters.empty()) {
        // A job whose data could neither be copied nor explained has nothing
        // to run; a job process has no console to fall back to.
        WriteLog(rt, "Error: the job's data could not be copied to " + rt.folders.PortTempFolder, LogNormal);
        CleanJobTempFolders(rt);
        return spoolReady ? 0 : 1;
      }
      return 0;
    }

    rt.Mode = RunMode::Job;
    RunJob(rt, line);
  } catch (const std::exception& e) {
    LogError(rt, e.what());
    FormClose(rt);
    return 1;
  }
  FormClose(rt);
  return 0;
}

}  // namespace zorv
