// Preparing the job's PDF for the delivery passes: the captured values of
// the form-switch runs, the overlay PDFs under the pages that asked for
// them, and the page split into page_<n>.pdf.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/runtime.h"
#include "platform/pdf/pdf_operations.h"

namespace zorv {

// <PortTempFolder>/page_<n>.pdf.
std::string PageFilePath(const Process& rt, const JobState& job, int page);

// For each FormSwitchList entry, CapturedVariables (202 slots) is filled
// from the PageVariableValues lines of its pages; the last entry's stay.
void ApplyFormSwitches(const Process& rt, JobState& job);

// Each overlay of OverlayCommandList, by its order number, as
// background of its pages of the job's PDF. Overlay names lie
// in the overlay folder; a name leading elsewhere is refused. A failed step
// leaves the job's PDF as it was.
void ApplyOverlays(const Process& rt, JobState& job);

// The page ranges of the join that lays one overlay under its pages: input 0
// the job's PDF, input 1 the same with the overlay; `ranges` as
// PageListToRanges gives them. "3-5 7" on 10 pages -> 0:1-2 1:3-5 0:6 1:7 0:8-end.
std::vector<pdf::PageRange> OverlayRanges(std::string_view ranges, int documentPageCount);

// page_1.pdf, page_2.pdf, ... from the job's PDF.
void BurstJobPdf(const Process& rt, JobState& job);

}  // namespace zorv
