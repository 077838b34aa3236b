// Rich text (an RTF document) rendered into a PDF.
#pragma once

#include <string>

#include "core/runtime.h"

namespace zorv {

// Throws when no PDF was made.
void RenderRtfToPdf(const Process& rt, JobState& job, const std::string& rtfText, const std::string& pdfPath);

}  // namespace zorv
