#include "jobengine/analysis/page_lists.h"

#include <algorithm>

#include "common/text/text_helpers.h"
#include "core/log/job_log.h"
#include "core/tools/pdf_steps.h"

namespace zorv {

std::vector<int> PageListPages(std::string_view pageList) {
  std::vector<int> pages;
  std::string rest(pageList);
  while (!rest.empty()) {
    std::string field = SplitFirst(rest, "\t");
    if (field.empty()) continue;
    pages.push_back(static_cast<int>(ToIntDef(field, 0)));
  }
  return pages;
}

std::string PageListToRanges(const Process& rt, JobState& job, std::string_view pageList) {
  return PageListToRanges(rt, job, PageListPages(pageList));
}

std::string PageListToRanges(const Process& rt, JobState& job, std::vector<int> pages) {
  if (StartsWith(rt.settings.text(S::BarcodesTakeOutPages_Checked), "1")) {
    const std::vector<int> barcodes = PageListPages(job.BarcodePages);
    std::vector<int> kept;
    for (int page : pages) {
      if (std::find(barcodes.begin(), barcodes.end(), page) != barcodes.end())
        WriteLog(rt, "Takeout page with barcodes: " + std::to_string(page), LogDebug5);
      else
        kept.push_back(page);
    }
    pages = std::move(kept);
  }
  if (pages.empty()) return {};

  std::size_t next = 0;  // index of the page to read next
  int a = pages[next++];
  job.CurrentPage = a;
  if (next == pages.size()) return std::to_string(a);
  std::string ranges;
  while (true) {
    int last = a, b = 0;
    while (next < pages.size()) {
      const int page = pages[next++];
      if (page == last + 1) {
        last = page;
      } else {
        b = page;
        break;
      }
    }
    ranges += last == a ? std::to_string(a) + " " : std::to_string(a) + "-" + std::to_string(last) + " ";
    job.CurrentPage = b;
    if (next == pages.size()) {
      if (b != 0) ranges += std::to_string(b);
      return ranges;
    }
    a = b;
  }
}

std::vector<pdf::PageRange> PageSpans(std::string_view ranges) {
  std::vector<pdf::PageRange> spans;
  std::string rest(ranges);
  while (!Trim(rest).empty()) {
    const std::string word = Trim(SplitFirst(rest, " "));
    if (word.empty()) continue;
    const std::size_t dash = word.find('-');
    const int from = static_cast<int>(ToIntDef(word.substr(0, dash), 0));
    const int to = dash == std::string::npos ? from : static_cast<int>(ToIntDef(word.substr(dash + 1), 0));
    spans.push_back(PageSpan(from, to));
  }
  return spans;
}

std::string PageListToCsv(const Process& rt, JobState& job, std::string_view pageList) {
  std::string ranges = PageListToRanges(rt, job, pageList);
  std::replace(ranges.begin(), ranges.end(), ' ', ',');
  return ranges;
}

}  // namespace zorv
