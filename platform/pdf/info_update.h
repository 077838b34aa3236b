// A document written with new document information as an incremental
// update: its own bytes, then an Info dictionary, a cross-reference section
// for it and a trailer naming it. The cost follows the information, not the
// pages, and the result reads as the document rewritten with that
// information would.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/pdf/pdf_operations.h"

namespace zorv::pdf {

// Writes `source` to `output` (which may be the source itself) with the
// given entries set (UTF-8 values; empty keys skipped) and the document's
// other entries kept, through a temporary file beside `output` that replaces
// it only when complete. False, with nothing written, when the source does
// not suit an update (unreadable, encrypted, ending in a cross-reference
// stream, read only by repair) or the output could not be written.
bool WriteWithInfoUpdate(const InputPdf& source, const std::vector<std::pair<std::string, std::string>>& entries,
                         const std::string& output);

}  // namespace zorv::pdf
