#include "jobengine/job_pipeline.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>

#include "common/folder_names.h"
#include "common/files/path_rules.h"
#include "common/text/text_helpers.h"
#include "common/process/huge_page_heap.h"
#include "common/process/tuning_switch.h"
#include "common/process/worker_threads.h"
#include "core/tables/command_table.h"
#include "core/tables/company_table.h"
#include "core/log/job_log.h"
#include "core/stage_guard.h"
#include "core/startup/user_folders.h"
#include "core/tables/users_table.h"
#include "core/tools/resident_conversion.h"
#include "jobengine/conversion/conversion.h"
#include "jobengine/output/default_output.h"
#include "jobengine/delivery_passes.h"
#include "jobengine/analysis/document_analysis.h"
#include "jobengine/analysis/page_text_records.h"
#include "jobengine/conversion/emf_spool_conversion.h"
#include "jobengine/output/form_overlays.h"
#include "jobengine/conversion/job_identification.h"
#include "platform/pdftext/text_module.h"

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
  LoadCompany(rt, rt.job);
  SetDefaultUserFromMailAccount(rt);
  rt.users.UsersTableKey.clear();
  LoadUsers(rt, rt.job, "");
  LoadCommands(rt, rt.job);
}

// Identification, the status line, the user's folder.
void IdentifyAndAnnounce(Runtime& rt) {
  JobIdentity& job = rt.job.identity;
  IdentifyJob(rt, job.JobPrinter);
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

// The page files only spare the record passes a cut of the job's PDF for
// each page they take (the tool runner copies a page file instead): a job
// without records has no use for them.
bool RecordsTakePages(const Runtime& rt) {
  const CommandLists& l = rt.job.lists;
  return !l.ArchiveCommandList.empty() || !l.PrintCommandList.empty() || !l.ReducedPrintCommandList.empty() ||
         !l.EmailCommandList.empty() || !l.FaxCommandList.empty();
}

// What the text library's loading and the context it makes take of the
// loading thread's heap.
constexpr std::size_t kTextLibraryHeap = 320 << 10;

// The text library loads beside the conversion; the PDF library waits for
// its first call, as a job whose document and tray are plain counts and
// appends without it. For data large enough to share out, the worker
// threads start then too, ready when its pages are read, and the page
// readers among them read a small document first: started then, or reading
// their first document then, they would hold up the reading. (The job's
// heap is not faulted in ahead: that cost more CPU than the work after
// saved. Only what the loading fills of its thread's heap is mapped at
// once.) With the tuning switch off the job keeps to its one thread: the
// library loads when first called.
std::jthread StartWorkersBeside(const Runtime& rt) {
  if (!TuningOn()) return {};
  const std::string spool = JoinPath(rt.job.folders.PortTempFolder, names::SpoolFileName);
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(spool, ec);
  const bool sharedOut = !ec && JobDataSharedOut(size);
  // The port's converter reads a small job's text beside its conversion:
  // the library is not loaded at all (only when the converter does not
  // read it after all, for the reading).
  if (!sharedOut && ResidentConverterRunning(rt.job) && !TextOptionsForConverter(rt, rt.job).empty()) return {};
  try {
    return std::jthread([sharedOut] {
      MapThreadHeapAhead(kTextLibraryHeap);
      const pdftext::TextModule* text = pdftext::TextLibrary();
      if (!sharedOut) {
        // A small document's text is read on the job's thread, the first
        // reading in this process: one done here first takes the library's
        // first touches (its code, its tables) off that thread's path.
        if (text) text->WarmPageReader();
        return;
      }
      StartWorkerThreads();
      if (text) text->WarmPageReaders();
    });
  } catch (const std::system_error&) {
    return {};  // all of it happens when first needed
  }
}

// The document made ready for delivery: each step needs the one before it,
// so the first that fails leaves nothing to deliver.
std::optional<DocumentAnalysis> PrepareDocument(Runtime& rt) {
  if (!RunStage(rt, "Job identification", [&] {
        ResetJobState(rt);
        RemoveStaleJobFiles(rt, rt.job);
        IdentifyAndAnnounce(rt);
        WriteLog(rt, "EMF check in", LogDebug3);
        Outcome emf = ConvertEmfSpool(rt, rt.job);
        WriteLog(rt, "EMF check out", LogDebug3);
        return emf;
      }))
    return std::nullopt;
  const std::jthread workers = StartWorkersBeside(rt);
  // The output tray's tree is closed to others beside the conversion too.
  if (TuningOn()) CloseUserFolderTreeAhead(rt, rt.job.identity.VariablesOwner);
  // Nothing is delivered for data that gave no page or only some of its pages.
  if (!RunStage(rt, "Conversion", [&] { return ConvertJobData(rt, false); })) return std::nullopt;
  DocumentAnalysis analysis;
  if (!RunStage(rt, "Document analysis", [&] { analysis = AnalyseDocument(rt); })) return std::nullopt;
  if (analysis.SpoolFilePatched && !RunStage(rt, "Conversion", [&] { return ConvertJobData(rt, true); }))
    return std::nullopt;
  if (rt.job.DocumentPageCount == 0) rt.job.DocumentPageCount = 1;

  if (!rt.job.lists.FormSwitchList.empty() && !RunStage(rt, "Form switches", [&] { ApplyFormSwitches(rt, rt.job); }))
    return std::nullopt;
  if (rt.brand.BrandMode == BrandKind::Invoice) rt.job.lists.OverlayCommandList.clear();
  if (!rt.job.lists.OverlayCommandList.empty() && !RunStage(rt, "Overlays", [&] { ApplyOverlays(rt, rt.job); }))
    return std::nullopt;
  if (RecordsTakePages(rt) && !RunStage(rt, "Page files", [&] { BurstJobPdf(rt, rt.job); })) return std::nullopt;
  if (rt.brand.BrandMode == BrandKind::Invoice) rt.job.lists.ArchiveCommandList.clear();
  return analysis;
}

}  // namespace

bool RunDeliveryPasses(Runtime& rt, DeliveryPasses& passes) {
  bool recordTaken = false;
  for (const DeliveryPass& pass : passes.PassesInOrder(rt)) {
    // Asked when its turn comes: an earlier pass may have changed the lists.
    if (pass.Wanted && !pass.Wanted(rt.job.lists)) continue;
    RunStage(rt, pass.Name, [&] { recordTaken = pass.Run(rt).RecordTaken || recordTaken; });
  }
  return recordTaken;
}

void RunJobPipeline(Runtime& rt, DeliveryPasses& passes) {
  if (const std::optional<DocumentAnalysis> analysis = PrepareDocument(rt)) {
    const bool delivered = RunDeliveryPasses(rt, passes);
    bool defaultOutput = false;
    RunStage(rt, "Nothing-to-process check",
             [&] { defaultOutput = LogNothingToProcess(rt, rt.job, analysis->FormNamed, delivered); });
    if (defaultOutput) RunStage(rt, "Default output", [&] { DefaultOutput(rt, rt.job); });
  }
  RunStage(rt, "End of job", [&] { EndOfJob(rt, rt.job); });
}

}  // namespace zorv
