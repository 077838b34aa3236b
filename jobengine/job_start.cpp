/*
 * Takes a job process from its command line to the job pipeline. For a scheduled task, StartTask
 * first fills the job's identity, selects the form and may run a database task that has to leave
 * the job's PDF. StartJob then settles the spool file path, classifies the data by its head and
 * calls RunJobPipeline. The steps pass their results on through the shared rt.job, so their order
 * counts. A task whose database run leaves no PDF goes straight to the end of the job.
 */
#include "jobengine/job_start.h"

#include <filesystem>

#include "common/folder_names.h"
#include "common/files/path_rules.h"
#include "common/process/system_info.h"
#include "common/text/text_helpers.h"
#include "core/startup/command_line.h"
#include "core/startup/company_switch.h"
#include "core/log/job_log.h"
#include "core/startup/job_sniffing.h"
#include "core/path_map.h"
#include "core/startup/port_environment.h"
#include "core/startup/spool_handover.h"
#include "core/job/variable_engine.h"
#include "common/files/whole_file.h"
#include "jobengine/conversion/conversion.h"
#include "jobengine/conversion/job_identification.h"
#include "jobengine/output/default_output.h"
#include "jobengine/output/form_templates.h"
#include "core/stage_guard.h"
#include "jobengine/job_pipeline.h"

namespace zorv {
namespace {

namespace fs = std::filesystem;

// A scheduled task: company, machine, user and language from the command line,
// the document named after the form, and a database task when one is set.
// False when the database task made no PDF: there is nothing to deliver.
bool StartTask(Runtime& rt, const TaskCommandLine& task) {
  // Both are references into rt, so what SelectJobCompany and ReadForm change there is seen
  // through them.
  JobIdentity& job = rt.job.identity;
  const Settings& s = rt.settings;
  job.RoutedCompany = task.Company;
  if (rt.Storage == StorageMode::Database) SelectJobCompany(rt);
  // A computer or user missing from the command line is replaced by this machine's name and the
  // current user.
  job.MachineName = StripDoubleBackslashes(task.Computer.empty() ? ComputerName() : task.Computer);
  job.UserName = task.User.empty() ? CurrentUserName() : task.User;
  // The names of the form loaded at start-up, not of the form selected below.
  const std::string formName = s.text(S::Form_Text);
  // Read before ReadForm too, so the document is named by the start-up form's setting.
  const std::string taskJobName = s.text(S::TaskJobName_Text);
  job.DocumentName = ApplyVariables(rt, rt.job, formName, job.VariablesOwner);
  job.JobOwnerLower = ToLower(job.UserName);
  // A task job name that is not blank wins over the form name; its variables are resolved when the
  // document name and the owner are already set.
  if (!Trim(taskJobName).empty()) job.DocumentName = ApplyVariables(rt, rt.job, taskJobName, job.VariablesOwner);
  if (!task.Language.empty()) {
    WriteLog(rt, "Current language set to " + task.Language, LogDebug5);
    job.JobLanguage = task.Language;
  }
  WriteLog(rt, "REDMON_MACHINE=" + job.MachineName + " (" + task.Computer + ")", LogDebug5);
  WriteLog(rt, "REDMON_USER=" + job.UserName + " (" + task.User + ")", LogDebug5);
  rt.job.TaskVariables = task.Variables;
  ReadForm(rt, task.Form, job.JobLanguage, 99);

  std::error_code ec;
  // Read after ReadForm, so these texts are those of the form selected for the task.
  const std::string selectQuery = LocalPath(rt, s.text(S::TaskSelectQuery_Text));
  const std::string template1 = LocalPath(rt, s.text(S::TaskRTFTemplate1_Text));
  // Without both files and a connection text of more than 7 characters no database task runs, and
  // the start still counts as successful.
  if (!selectQuery.empty() && fs::exists(selectQuery, ec) && !template1.empty() && fs::exists(template1, ec) &&
      Trim(s.text(S::TaskODBCConnection_Text)).size() > 7) {
    job.JobPrinter = rt.brand.DisplayName;
    // The job's GUID stands in for a port. It is set together with GuidPortJob before the temp
    // folders are chosen, and the PDF path is asked for after that.
    job.JobPort = job.JobGuid;
    job.GuidPortJob = true;
    SetPortTempFolders(rt);
    // The last two characters of the GUID, which must therefore have at least two.
    job.PortNumber = job.JobGuid.substr(job.JobGuid.size() - 2);
    // An old PDF must be gone before the task runs, because the return value below takes the
    // file's existence as proof of success.
    RemoveFile(JobPdfPath(rt, rt.job));
    rt.services.RunDatabaseTask(rt, DatabaseTask{s.text(S::TaskODBCConnection_Text), selectQuery, template1,
                                                 LocalPath(rt, s.text(S::TaskRTFTemplate2_Text)),
                                                 LocalPath(rt, s.text(S::TaskUpdateQuery_Text)),
                                                 s.text(S::TaskJobName_Text), task.Variables, false});
    return FileExists(JobPdfPath(rt, rt.job));
  }
  return true;
}

}  // namespace

void StartJob(Runtime& rt, DeliveryPasses& passes) {
  JobIdentity& job = rt.job.identity;
  // Identification needs it; asked now, CUPS answers while the job starts.
  DescribePrinterAhead(job.JobPrinter);
  const CommandLine line{rt.Parameters};
  const std::string spoolPath = JoinPath(rt.job.folders.PortTempFolder, names::SpoolFileName);
  // Kept because the branches below may clear or replace the path, and the reading of the head
  // puts it back.
  const std::string remembered = rt.job.folders.SpoolFile;
  if (rt.Parameters.size() > 2 || line.IsTask())
    rt.job.folders.SpoolFile.clear();
  else if (rt.Parameters.size() == 1 && line.FirstIsNumber())
    rt.job.folders.SpoolFile = spoolPath;

  // With more than two parameters, or a number as the first, the head is not read here and the
  // data fields keep their values.
  if (rt.Parameters.size() <= 2 && !line.FirstIsNumber()) {
    job.PostScriptCopies = ReadPostScriptCopies(spoolPath);
    std::string reason;
    auto head = ReadJobDataHead(spoolPath, &reason);
    // Restores the path also when the task branch has just cleared it.
    rt.job.folders.SpoolFile = remembered;
    if (!head) {
      WriteLog(rt,
               JobLogRecord({"84", SystemDateTimeText(std::chrono::system_clock::now()), job.UserName, "ALL",
                             "Cannot access spool file at " + spoolPath + " (" + reason +
                                 "). Please change permissions on " +
                                 WithTrailingSlash(rt.job.folders.PortTempFolder) + ".",
                             "-", job.DocumentName, job.JobPort, "Failed", job.MachineName, ""}),
               LogRecord);
      // An unreadable spool file does not stop the start: the job goes on with a PostScript head
      // and without the PCL flag.
      job.JobDataHead = "%!PS-Adobe";
      job.PclData = false;
    } else {
      job.JobDataHead = *head;
      // PCL is what remains for data that is readable but has no PostScript or PDF head, so plain
      // text counts as PCL as well.
      job.PclData = true;
      if (IsPostScriptOrPdfHead(job.JobDataHead)) {
        WriteLog(rt, "Data: Postscript (3)", LogDebug4);
        // Set for a PDF head too, not only for PostScript.
        job.PostScriptData = true;
        ReadHeadComments(rt);
        job.PclData = false;
      }
    }
  }
  RunJobPipeline(rt, passes);
}

void RunJob(Runtime& rt, DeliveryPasses& passes) {
  if (auto task = ParseTaskCommandLine(CommandLine{rt.Parameters}); task && !StartTask(rt, *task)) {
    // The pipeline, which otherwise runs this stage last, is skipped, so the job has to be ended
    // here.
    RunStage(rt, "End of job", [&] { EndOfJob(rt, rt.job); });
    return;
  }
  StartJob(rt, passes);
}

}  // namespace zorv
