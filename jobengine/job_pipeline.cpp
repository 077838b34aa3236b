#include "jobengine/job_pipeline.h"

#include <filesystem>

#include "common/path_rules.h"
#include "common/text_helpers.h"
#include "core/command_table.h"
#include "core/company_table.h"
#include "core/job_log.h"
#include "core/stage_guard.h"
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

// The state of the previous run goes; the tables are loaded.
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

// Identification, the status line, the user's folder.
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

// The document made ready for delivery: each step needs the one before it,
// so the first that fails leaves nothing to deliver.
bool PrepareDocument(Runtime& rt) {
  if (!RunStage(rt, "Job identification", [&] {
        ResetJobState(rt);
        RemoveStaleJobFiles(rt);
        IdentifyAndAnnounce(rt);
      }))
    return false;
  // Nothing is delivered for data that gave no page or only some of its pages.
  if (!RunStage(rt, "Conversion", [&] { return ConvertJobData(rt, false); })) return false;
  bool patched = false;
  if (!RunStage(rt, "Document analysis", [&] { patched = AnalyseDocument(rt); })) return false;
  if (patched && !RunStage(rt, "Conversion", [&] { return ConvertJobData(rt, true); })) return false;
  if (rt.job.DocumentPageCount == 0) rt.job.DocumentPageCount = 1;

  if (!rt.job.lists.FormSwitchList.empty() && !RunStage(rt, "Form switches", [&] { ApplyFormSwitches(rt); }))
    return false;
  if (rt.brand.BrandMode == BrandKind::Invoice) rt.job.lists.OverlayCommandList.clear();
  if (!rt.job.lists.OverlayCommandList.empty() && !RunStage(rt, "Overlays", [&] { ApplyOverlays(rt); }))
    return false;
  if (!RunStage(rt, "Page files", [&] { BurstJobPdf(rt); })) return false;
  if (rt.brand.BrandMode == BrandKind::Invoice) rt.job.lists.ArchiveCommandList.clear();
  return true;
}

}  // namespace

void RunDeliveryPasses(Runtime& rt, DeliveryPasses& passes) {
  const CommandLists& lists = rt.job.lists;
  rt.job.NoPassRan = true;
  const bool printFirst = rt.settings.checked(S::PrintBeforeArchive_Checked);
  for (int round = 0; round < 2; ++round) {
    if ((round == 0) != printFirst) {
      if (!lists.ArchiveCommandList.empty()) RunStage(rt, "Archive pass", [&] { passes.ArchivePass(rt); });
    } else {
      if (!lists.PrintCommandList.empty()) RunStage(rt, "Print pass", [&] { passes.PrintPass(rt); });
      if (!lists.ReducedPrintCommandList.empty())
        RunStage(rt, "Reduced print pass", [&] { passes.ReducedPrintPass(rt); });
      RunStage(rt, "User printer pass", [&] { passes.UserPrinterPass(rt); });
    }
  }
  if (!lists.EmailCommandList.empty()) RunStage(rt, "E-mail pass", [&] { passes.EmailPass(rt); });
  if (!lists.FaxCommandList.empty()) RunStage(rt, "Fax pass", [&] { passes.FaxPass(rt); });
}

void RunJobPipeline(Runtime& rt, DeliveryPasses& passes) {
  if (PrepareDocument(rt)) {
    RunDeliveryPasses(rt, passes);
    // The end decision: each stage tests its own condition.
    RunStage(rt, "Nothing-to-process check", [&] { LogNothingToProcess(rt); });
    RunStage(rt, "Default output", [&] { DefaultOutput(rt); });
  }
  RunStage(rt, "End of job", [&] { EndOfJob(rt); });
}

}  // namespace zorv
