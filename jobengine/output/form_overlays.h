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
std::string PageFilePath(const Runtime& rt, int page);

// For each FormSwitchList entry, CapturedVariables (202 slots) is filled
// from the PageVariableValues lines of its pages; the last entry's stay.
void ApplyFormSwitches(Runtime& rt);

// Each overlay of OverlayCommandList, by its order number, as
// background of its pages of the job's PDF. Overlay names lie
// in the overlay folder; a name leading elsewhere is refused. A failed step
// leaves the job's PDF as it was.
void ApplyOverlays(Runtime& rt);

// The page ranges of pdftk's "cat" that lay one overlay under its pages: A
// the job's PDF, B the same with the overlay; `ranges` as PageListToRanges
// gives them. "3-5 7" on 10 pages -> "A1-2 B3-5 A6 B7 A8-end".
std::string OverlayCatRanges(std::string_view ranges, int documentPageCount);
// The same ranges for the step itself: input 0 is A, input 1 is B.
std::vector<pdf::PageRange> OverlayRanges(std::string_view ranges, int documentPageCount);

// page_1.pdf, page_2.pdf, ... from the job's PDF.
void BurstJobPdf(Runtime& rt);

}  // namespace zorv
