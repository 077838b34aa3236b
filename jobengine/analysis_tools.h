// The outside tools document analysis runs through the tool runner, and the
// page count of a PDF.
#pragma once

#include <string>
#include <string_view>

#include "core/runtime.h"

namespace zorv {

inline constexpr std::string_view kTextExtractorTool = "zorvgs\\pd146n.exe";
inline constexpr std::string_view kGhostscriptTool = "gswin32x.exe";

// Runs one outside tool under its logical name and waits for it; callers
// judge success by the files it leaves.
void RunTool(Runtime& rt, const std::string& tool, const std::string& parameters);
// Pages of a PDF; sets DocumentPageCount.
int PdfPageCount(Runtime& rt, const std::string& pdf);

}  // namespace zorv
