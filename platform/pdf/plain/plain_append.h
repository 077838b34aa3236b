// Pages added behind a plain output tray (plain_pdf.h) from a plain
// document, as the PDF library's AppendPagesInPlace adds them
// (incremental_append.h), read and written without qpdf: a job that appends
// its pages to a tray no longer loads qpdf for it.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/pdf/incremental_append.h"

namespace zorv::pdf::plain {

// The update of AppendPagesInPlace, written where the tray and the pages
// are both plain and the update suits them; nothing where either is not, or
// where the PDF library would decide (it then reads both). PdfError when
// the update could not be written (the tray then is as before).
std::optional<AppendOutcome> AppendPlainPages(const std::string& target, const std::string& pages,
                                              const std::vector<std::pair<std::string, std::string>>& info);

}  // namespace zorv::pdf::plain
