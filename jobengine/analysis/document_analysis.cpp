#include "jobengine/analysis/document_analysis.h"

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <sstream>
#include <system_error>

#include "common/folder_names.h"
#include "common/files/path_rules.h"
#include "common/text/text_helpers.h"
#include "common/process/huge_page_heap.h"
#include "common/process/tuning_switch.h"
#include "common/process/worker_threads.h"
#include "core/settings/derived_settings.h"
#include "core/log/job_log.h"
#include "core/tools/pdf_tools.h"
#include "jobengine/output/barcode_stamping.h"
#include "jobengine/analysis/command_detection.h"
#include "jobengine/analysis/command_lists.h"
#include "jobengine/conversion/conversion.h"
#include "jobengine/output/form_templates.h"
#include "jobengine/analysis/ocr_document.h"
#include "jobengine/analysis/page_text_records.h"
#include "jobengine/conversion/pcl_patching.h"
#include "jobengine/analysis/record_encoding.h"
#include "jobengine/analysis/target_lists.h"
#include "jobengine/analysis/translation_rules.h"

#include "common/files/whole_file.h"

namespace zorv {
namespace {

namespace fs = std::filesystem;

// Record text from which a document counts as long, about 1,600 pages of a
// dense statement. Below it the heaps' walk, and the faults of the pages
// taken again after it, cost more than what is handed back is worth: at 500
// pages (2.5 MB of records) the job ran 10 ms longer, on 7 ms more CPU, to
// lower its peak by 2.4 MiB.
constexpr std::size_t kLongText = std::size_t{8} << 20;

std::size_t TextSize(const RecordPieces& pieces) {
  std::size_t size = 0;
  for (const std::string& piece : pieces) size += piece.size();
  return size;
}

int FormAsNumber(const std::string& form) { return static_cast<int>(ToIntDef(form, 1)); }

// A scheduled task names its form as the first parameter.
bool StartedAsTask(const Process& rt) {
  if (rt.Parameters.empty() || !IsInteger(rt.Parameters[0])) return false;
  const long long n = ToIntDef(rt.Parameters[0], 0);
  return n >= 1 && n <= 99;
}

// A worker's task that reads what the analysis holds is waited for however
// the analysis ends.
struct WaitForSideTask {
  std::future<void>& task;
  ~WaitForSideTask() {
    if (task.valid()) task.wait();
  }
};

// Several jobs write the console's copy; each replaces it whole, so that the
// console never reads half of one. A copy lost with a crash of the machine
// is the next job's to write: it is swapped into place, not renamed over the
// last one, which would have the file system write it out at once.
Outcome WriteColourWordsFile(const std::string& target, const std::vector<std::string>& translated) {
  std::error_code ec;
  fs::create_directories(fs::path(target).parent_path(), ec);
  const std::string part = target + "." + std::to_string(::getpid()) + ".part";
  try {
    WriteRecordLines(part, translated);
  } catch (const std::exception& e) {
    RemoveFile(part);
    return Outcome::Failed(e.what());
  }
  std::string error;
  if (SwapIntoPlace(part, target, error)) return {};
  RemoveFile(part);
  return Outcome::Failed(target + ": " + error);
}

void UseOcrCopy(const Process& rt, JobState& job) {
  const std::string ocr = PortTempFile(rt, job, rt.brand.FilePrefix + std::string(names::OcrPdfName));
  OcrDocument(rt, job, JobPdfPath(rt, job), ocr);
  if (!FileExists(ocr)) return;
  CopyFileOver(ocr, JobPdfPath(rt, job));
  RemoveFile(ocr);
}

// The values written by detection as the list of pages: its first line held
// the values found before the first page.
void LoadPageVariableValues(const Process& rt, JobState& job, std::string_view written) {
  std::vector<std::string>& values = job.lists.PageVariableValues;
  values = RecordLinesOf(written);
  if (!values.empty()) values.erase(values.begin());
  values.emplace_back();
}

}  // namespace

DocumentAnalysis AnalyseDocument(Runtime& rt) { return AnalyseDocument(rt, AnalysisOptions{}); }

DocumentAnalysis AnalyseDocument(Runtime& rt, const AnalysisOptions& options) {
  JobState& job = rt.job;
  job.SpoolFilePatched = false;
  job.detection.FormNamed = false;
  const std::string records = PortTempFile(rt, rt.job, names::PageTextRecordsFileName);
  const std::string translated = PortTempFile(rt, rt.job, names::TranslatedRecordsFileName);
  const long long logLevel = rt.settings.value(S::LogLevel_Value);

  if (!Trim(job.CurrentForm + job.CurrentLanguage).empty())
    WriteLog(rt, "Before USEOCR currentform " + job.CurrentForm + " currentlanguage " + job.CurrentLanguage,
             LogDebug5);
  // The pages are counted beside the form's reading and the text extraction.
  std::optional<PdfPageCountAhead> pageCount;
  if (job.DocumentPageCount == 0) pageCount.emplace(rt, job, JobPdfPath(rt, rt.job));
  if (!StartedAsTask(rt)) ReadForm(rt, FormAsNumber(job.identity.JobForm), job.CurrentLanguage, 99);
  if (rt.settings.checked(S::UseOCR_Checked)) UseOcrCopy(rt, rt.job);

  // The records, as the extractor gave them.
  std::optional<RecordPieces> recordText;
  if (options.RecordsFile.empty()) {
    recordText = ExtractPageTextRecords(rt, rt.job);
  } else {
    RemoveFile(records);
    if (!CopyFileOver(options.RecordsFile, records)) WriteRecordLines(records, {"PAGE:1"});
    if (std::optional<std::string> text = ReadWholeFile(records)) recordText.emplace().push_back(std::move(*text));
  }
  const bool longText = recordText && TextSize(*recordText) >= kLongText;
  if (pageCount) job.DocumentPageCount = pageCount->Finish(rt, job);
  RemoveFile(translated);
  if (logLevel >= 4 && recordText)
    WriteRecordPieces(PortTempFile(rt, rt.job, names::ExtractorCopyFileName), *recordText);
  // Their text, made UTF-8, is what is sorted.
  if (recordText) ConvertRecordTextToUtf8(*recordText, XmlTextEncoding(rt.settings));

  // The records pass from step to step in memory; only the console's copy is
  // written. The text is given up page by page as it is sorted.
  std::vector<std::string> sorted = ReadSortedTemp(rt, records, std::move(recordText));
  // The reading threads' heaps keep what a long document's pages took while
  // read, and the sort freed the text: both go back here, not at the job's
  // end. Given back before the sort, they would only be taken again, a fault a page.
  if (longText) GiveBackFreedHeap();
  if (options.SortedRecords) *options.SortedRecords = sorted;
  // Translation reads each line once and hands what it read on to detection.
  RecordSet translatedSet = TranslateRecordSet(rt, std::move(sorted));
  if (options.TranslatedRecords) *options.TranslatedRecords = translatedSet.Lines;
  // The console's copy is written while the commands are read from the same
  // lines, on a worker where they run (a large document). Otherwise it is
  // written first, on the job's thread: for a small document a thread of its
  // own (its stack, a heap of fresh pages) cost the job more time than the
  // writing it took off the job's path.
  Outcome colourWordsWritten;
  std::promise<void> colourWordsDone;
  std::future<void> colourWords;
  const WaitForSideTask waited{colourWords};
  if (logLevel >= 1) {
    colourWords = colourWordsDone.get_future();
    const auto write = [&colourWordsWritten, &colourWordsDone, target = ColourWordsFile(rt),
                        &lines = translatedSet.Lines] {
      try {
        colourWordsWritten = WriteColourWordsFile(target, lines);
      } catch (const std::exception& e) {
        colourWordsWritten = Outcome::Failed(e.what());
      }
      colourWordsDone.set_value();
    };
    if (!TuningOn() || !RunOnWorker(write)) write();
  }

  std::ostringstream pageValues;
  DetectCommands(rt, translatedSet.Lines, std::move(translatedSet.Parts), pageValues);
  if (colourWords.valid()) colourWords.wait();
  // The console goes without this job's colours and words; the job goes on.
  if (colourWordsWritten.failed())
    WriteLog(rt, "The console's copy of the colours and words is not written: " + colourWordsWritten.Failure,
             LogDebug1);
  LoadPageVariableValues(rt, rt.job, pageValues.view());
  ReadForm(rt, FormAsNumber(job.CurrentForm), job.CurrentLanguage, 5);
  ClassifyFormDefaults(rt);
  if (!job.identity.PostScriptData) PatchPclCommandTexts(rt, rt.job);
  RemoveFile(records);
  RemoveFile(translated);
  RemoveFile(PortTempFile(rt, rt.job, names::PageValuesFileName));

  if (!job.BarcodeCommandList.empty()) StampBarcodes(rt, rt.job, JobPdfPath(rt, rt.job), BarcodeMainDocument);
  BuildArchiveCommandList(rt);
  BuildPrintCommandList(rt);
  BuildReducedPrintCommandList(rt);
  return DocumentAnalysis{job.SpoolFilePatched, job.detection.FormNamed};
}

}  // namespace zorv
