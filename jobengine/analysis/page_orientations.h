// Which pages to turn so that every page shows portrait (or landscape).
#pragma once

#include <string>
#include <vector>

#include "core/runtime.h"
#include "platform/pdf/pdf_operations.h"

namespace zorv {

// Page ranges for a step on the PDF turning the pages that are not portrait
// (`portrait`) or not landscape, e.g. 1-3, 4 turned right, 5-6; empty when no
// page needs turning.
std::vector<pdf::PageRange> PageOrientationRanges(const Process& rt, const std::string& pdf, bool portrait);

}  // namespace zorv
