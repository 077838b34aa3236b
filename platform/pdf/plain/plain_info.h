// New document information for a plain document (plain_pdf.h), made as the
// PDF library's WriteWithInfoUpdate makes it (info_update.h), without qpdf:
// a job that writes its document with its information no longer loads qpdf.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/pdf/plain/plain_pdf.h"

namespace zorv::pdf::plain {

// The update that goes behind the document's bytes: an Info dictionary of
// the document's own entries with the given ones (UTF-8 values; empty keys
// skipped) over them, its cross-reference section and a trailer naming it.
// Nothing where the document or its information is not plain, or a value
// is not UTF-8: the library then decides.
std::optional<std::string> InfoUpdate(PlainPdf& document,
                                      const std::vector<std::pair<std::string, std::string>>& entries);

}  // namespace zorv::pdf::plain
