#include "jobengine/job_pipeline.h"

#include <filesystem>

#include "common/path_rules.h"
#include "common/text_helpers.h"
#include "core/command_table.h"
#include "core/company_table.h"
#include "core/job_log.h"
#include "core/user_folders.h"
#include "core/users_table.h"
#include "jobengine/conversion.h"
#include "jobengine/default_output.h"
#include "jobengine/delivery_passes.h"
#include "jobengine/document_analysis.h"
#include "jobengine/form_overlays.h"
#include "jobengine/job_identification.h"

namespace zorv {
namespace {

// S0: the state of the previous run goes; the tables are loaded.
void ResetJobState(Runtime& rt) {
  JobState& state = rt.job;
  state.lists = CommandLists{};
  state.CapturedVariables.clear();
  rt.LastReadForm.clear();
  rt.LastReadLanguage.clear();
  JobIdentity& job = state.identity;
  job.JobMachine.clear();
  job.JobOwnerLower.clear();
  job.VariablesOwner.clear();
  job.JobTitle.clear();
  state.DocumentPageCount = 0;
  state.NoFormCommand = true;
  LoadCompany(rt);
  SetDefaultUserFromMailAccount(rt);
  rt.users.UsersTableKey.clear();
  LoadUsers(rt, "");
  LoadCommands(rt);
}

// S2: identification, the status line, the user's folder.
void IdentifyAndAnnounce(Runtime& rt) {
  JobIdentity& job = rt.job.identity;
  IdentifyJob(rt, job.JobPrinter);
  rt.job.JobPageCount = 999999;
  const std::string status =
      "Processing \"" + job.JobTitle + "\" from \"" + job.JobOwnerLower + "\" at \"" + job.JobMachine + "\"";
  WriteLogLine(rt, status);
  if (auto folder = UserFolderPath(rt, job.VariablesOwner)) {
    std::error_code ec;
    std::filesystem::create_directories(*folder, ec);
  }
  WriteLog(rt, status, LogNormal);
  rt.job.LandscapeSetPageDevice = job.JobOrientation == "LANDSCAPE" ? " -c \"<</Orientation 3>> setpagedevice\" " : "";
}

void RunArchiveAndPrintPasses(Runtime& rt, DeliveryPasses& passes) {
  rt.job.NoPassRan = true;
  const bool printFirst = rt.settings.checked("PrintBeforeArchive.Checked");
  for (int round = 0; round < 2; ++round) {
    if ((round == 0) != printFirst) {
      if (!rt.job.lists.ArchiveCommandList.empty()) passes.ArchivePass(rt);
    } else {
      if (!rt.job.lists.PrintCommandList.empty()) passes.PrintPass(rt);
      if (!rt.job.lists.ReducedPrintCommandList.empty()) passes.ReducedPrintPass(rt);
      passes.UserPrinterPass(rt);
    }
  }
}

// The page files only spare the record passes a cut of the job's PDF for
// each page they take (the tool runner copies a page file instead): a job
// without records has no use for them.
bool RecordsTakePages(const Runtime& rt) {
  const CommandLists& l = rt.job.lists;
  return !l.ArchiveCommandList.empty() || !l.PrintCommandList.empty() || !l.ReducedPrintCommandList.empty() ||
         !l.EmailCommandList.empty() || !l.FaxCommandList.empty();
}

}  // namespace

void Button1Click(Runtime& rt, DeliveryPasses& passes) {
  ResetJobState(rt);
  RemoveStaleJobFiles(rt);
  IdentifyAndAnnounce(rt);
  ConversionOutcome converted = ConvertJobData(rt, false);
  if (!converted.failed() && AnalyseDocument(rt)) converted = ConvertJobData(rt, true);
  if (converted.failed()) {
    // Nothing is delivered for data that gave no page or only some of its pages.
    LogConversionFailure(rt, converted);
    EndOfJob(rt);
    return;
  }
  if (rt.job.DocumentPageCount == 0) rt.job.DocumentPageCount = 1;

  if (!rt.job.lists.FormSwitchList.empty()) ApplyFormSwitches(rt);
  if (rt.brand.BrandMode == 3) rt.job.lists.OverlayCommandList.clear();
  if (!rt.job.lists.OverlayCommandList.empty()) ApplyOverlays(rt);
  if (RecordsTakePages(rt)) BurstJobPdf(rt);
  if (rt.brand.BrandMode == 3) rt.job.lists.ArchiveCommandList.clear();

  RunArchiveAndPrintPasses(rt, passes);
  if (!rt.job.lists.EmailCommandList.empty()) passes.EmailPass(rt);
  if (!rt.job.lists.FaxCommandList.empty()) passes.FaxPass(rt);

  // The end decision: each stage tests its own condition.
  LogNothingToProcess(rt);
  DefaultOutput(rt);
  EndOfJob(rt);
}

}  // namespace zorv
