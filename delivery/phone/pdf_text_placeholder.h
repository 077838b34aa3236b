// "%pdftext%" in a message text: the visible text of the mail's PDF, for an
// SMS or a voice message that reads the document out.
#pragma once

#include <string>
#include <string_view>

#include "core/runtime.h"

namespace zorv {

// `text` with every "%pdftext%" (any case) replaced by the PDF's text
// without the command colour; the PDF is read only when the text asks for
// it. The PDF and the files beside it stay as they are.
std::string ApplyPdfText(const Process& rt, JobState& job, const std::string& pdfFile, std::string_view text);

}  // namespace zorv
