// Rich text (an RTF document) rendered into a PDF.
#pragma once

#include <string>

#include "core/runtime.h"

namespace zorv {

// Throws when no PDF was made.
void RenderRtfToPdf(Runtime& rt, const std::string& rtfText, const std::string& pdfPath);

}  // namespace zorv
