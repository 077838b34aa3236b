// OCR: a searchable copy of a PDF that holds no text of its own.
#pragma once

#include <string>

#include "core/runtime.h"

namespace zorv {

// Writes the searchable PDF to `output`, or nothing when `input` already
// holds text or a step fails.
void OcrDocument(const Process& rt, JobState& job, const std::string& input, const std::string& output);

}  // namespace zorv
