// Page lists of command records (pages separated by TABs) as pdftk page
// ranges.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/runtime.h"
#include "platform/pdf/pdf_operations.h"

namespace zorv {

// The page fields of a TAB-separated list, in order; empty fields are
// skipped and a field that is no number reads as 0.
std::vector<int> PageListPages(std::string_view pageList);

// Runs of consecutive pages as "a-b " and single pages as "a ", the last
// single page without its blank: 3 4 5 7 -> "3-5 7", 3 4 -> "3-4 ", 3 5 ->
// "3 5". With "Take out pages with barcodes" checked the pages of
// BarcodePages are left out first; when no page is left the result is empty.
// %page% follows the runs.
std::string PageListToRanges(const Process& rt, JobState& job, std::string_view pageList);
// The same for the pages of a record.
std::string PageListToRanges(const Process& rt, JobState& job, std::vector<int> pages);

// The ranges of such a text ("1-3 5") for a step on the job's PDF.
std::vector<pdf::PageRange> PageSpans(std::string_view ranges);

// The ranges with every blank turned into ",".
std::string PageListToCsv(const Process& rt, JobState& job, std::string_view pageList);

}  // namespace zorv
