/*
 * Readies the job's PDF for delivery: it collects captured values from the pages of form runs,
 * lays overlay PDFs behind chosen pages and splits the document into one file per page. The steps
 * share the job state and its temp folder, where the overlay pass keeps two scratch files.
 * Overlays add up, because each pass reads the PDF that the pass before it left. The page files
 * show overlays only when the split runs after them.
 */
#include "jobengine/output/form_overlays.h"

#include <algorithm>
#include <filesystem>
#include <tuple>

#include "common/folder_names.h"
#include "common/files/path_rules.h"
#include "common/text/text_helpers.h"
#include "common/text/windows_arguments.h"
#include "core/log/job_log.h"
#include "core/tools/tool_names.h"
#include "core/tools/tool_runner.h"
#include "jobengine/analysis/command_lists.h"
#include "jobengine/conversion/conversion.h"
#include "jobengine/analysis/page_lists.h"
#include "core/tools/pdf_steps.h"

namespace zorv {
namespace {

namespace fs = std::filesystem;


// The error_code overload makes a path that cannot be examined count as missing instead of
// throwing.
bool Exists(const std::string& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

// The first number of a range word ("3-5" -> 3), and its last (0 without "-").
long long RangeStart(const std::string& range) { return ToIntDef(range.substr(0, range.find('-')), 0); }
long long RangeEnd(const std::string& range) {
  const std::size_t dash = range.find('-');
  return dash == std::string::npos ? 0 : ToIntDef(range.substr(dash + 1), 0);
}

}  // namespace

std::string PageFilePath(const Process& rt, const JobState& job, int page) {
  return JoinPath(job.folders.PortTempFolder, "page_" + std::to_string(page) + ".pdf");
}

void ApplyFormSwitches(const Process& rt, JobState& job) {
  const std::vector<std::string>& lines = job.lists.PageVariableValues;
  for (const FormRunRecord& entry : job.lists.FormSwitchList) {
    // Emptying the slots here keeps values of an earlier run out of this one. Within a run, a
    // later page overwrites a slot that an earlier page filled.
    job.CapturedVariables.assign(static_cast<std::size_t>(kCapturedSlots), std::string());
    for (const RecordPage& page : entry.Pages) {
      // Pages without a line and slots outside 0..201 carry nothing.
      if (page.Number < 1 || static_cast<std::size_t>(page.Number) > lines.size()) continue;
      std::string pairs = lines[static_cast<std::size_t>(page.Number) - 1];
      while (!pairs.empty()) {
        // A line alternates slot and value. Both are split off before the slot is checked, so a
        // bad slot costs only its own pair and the next pair stays aligned.
        const long long slot = ToIntDef(SplitFirst(pairs, "\t"), -1);
        std::string value = SplitFirst(pairs, "\t");
        if (slot >= 0 && slot < kCapturedSlots)
          job.CapturedVariables[static_cast<std::size_t>(slot)] = std::move(value);
      }
    }
  }
}

std::vector<pdf::PageRange> OverlayRanges(std::string_view ranges, int documentPageCount) {
  std::vector<pdf::PageRange> spans;
  // The first page not yet covered by a span. The ranges must come in ascending order for the gaps
  // to be right. "1 4-6" on 6 pages gives 1:1, then 0:2-3 for the gap, then 1:4-6; next is then 7
  // and no tail follows.
  int next = 1;
  std::string rest(ranges);
  while (!rest.empty()) {
    const std::string range = SplitFirst(rest, " ");
    if (range.empty()) continue;
    const int start = static_cast<int>(RangeStart(range));
    const int end = static_cast<int>(RangeEnd(range));
    if (start > next) spans.push_back(PageSpan(next, start - 1, 0));
    spans.push_back(PageSpan(start, end != 0 ? end : start, 1));
    next = (end != 0 ? end : start) + 1;
  }
  // The remaining pages come from the plain document. When one page is left, as after "9" on 10
  // pages, the span stays that single page instead of running to the end.
  if (documentPageCount >= next) {
    pdf::PageRange tail = PageSpan(next, next, 0);
    if (documentPageCount != next) tail.To.kind = pdf::PageRef::End;
    spans.push_back(tail);
  }
  return spans;
}

void ApplyOverlays(const Process& rt, JobState& job) {
  std::vector<OverlayRecord>& list = job.lists.OverlayCommandList;
  if (rt.brand.BrandMode == BrandKind::Invoice) list.clear();
  // Equal order numbers are settled by overlay name, so the stacking does not depend on how the
  // list was filled.
  std::sort(list.begin(), list.end(), [](const OverlayRecord& a, const OverlayRecord& b) {
    return std::tie(a.Order, a.Overlay) < std::tie(b.Order, b.Overlay);
  });
  const std::string jobPdf = JobPdfPath(rt, job);
  const std::string overlaid = JoinPath(job.folders.PortTempFolder, "tempoverlay.pdf");
  const std::string combined = JoinPath(job.folders.PortTempFolder, "tempnew.pdf");
  const std::string overlayFolder = JoinPath(rt.folders.DataRoot, names::ZorvOverlays);
  for (const OverlayRecord& entry : list) {
    const std::string& name = entry.Overlay;
    auto overlay = ConfinedPath(overlayFolder, name);
    if (!overlay) {
      WriteLog(rt, "Overlay refused, outside the overlay folder: " + name, LogNormal);
      continue;
    }
    std::error_code ec;
    // The result is judged by whether this file exists, so one left from an earlier pass must not
    // be there.
    fs::remove(combined, ec);
    // The overlay goes behind every page here; the join below then picks only the wanted pages
    // from this copy and takes the others from the untouched PDF.
    RunPdfStep(rt, job, OverlayRequest(jobPdf, pdf::PdftkOperation::Background, *overlay, overlaid));
    pdf::PdftkRequest join =
        CatRequest({jobPdf, overlaid},
                   OverlayRanges(PageListToRanges(rt, job, entry.Pages), job.DocumentPageCount), combined);
    join.Handles = {"A", "B"};
    RunPdfStep(rt, job, std::move(join));
    // Removed in each pass, so that a failing background step cannot lead the next join to pages
    // with the previous overlay.
    fs::remove(overlaid, ec);
    // Only a finished result replaces the job's PDF; a failed overlay keeps it.
    if (!Exists(combined) || (fs::rename(combined, jobPdf, ec), ec)) {
      // Reached when the join made no file or the rename, which runs inside the condition,
      // reported an error.
      fs::remove(combined, ec);
      WriteLog(rt, "Overlay not applied, the document stays as it was: " + *overlay, LogNormal);
    }
  }
}

void BurstJobPdf(const Process& rt, JobState& job) {
  const std::string jobPdf = JobPdfPath(rt, job);
  if (job.DocumentPageCount == 1) {
    std::error_code ec;
    fs::copy_file(jobPdf, PageFilePath(rt, job, 1), fs::copy_options::overwrite_existing, ec);
    return;
  }
  // "%01d" numbers without padding, so page 12 becomes page_12.pdf, the name PageFilePath builds.
  // Both must change together.
  RunPdfStep(rt, job, BurstRequest(jobPdf, JoinPath(job.folders.PortTempFolder, "page_%01d.pdf")));
}

}  // namespace zorv
