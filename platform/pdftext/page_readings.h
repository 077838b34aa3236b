// Every page of a PDF read both ways, by the content-stream reader and by
// drawing: for checking that the faster way gives the same records.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/pdftext/text_records.h"

namespace zorv::pdftext {

struct PageReadings {
  std::optional<PageRecords> Read;  // none where the reader leaves the page to drawing
  PageRecords Drawn;
};

// PdfTextError when the file cannot be opened; a page that fails to read
// keeps what was read before the failure.
std::vector<PageReadings> ReadPagesBothWays(const std::string& pdfPath);

}  // namespace zorv::pdftext
