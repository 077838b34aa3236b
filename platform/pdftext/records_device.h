// The exact-colour text device: MuPDF's structured text keeps colours only
// as truncated 8-bit values, so glyphs are taken from the drawing calls
// themselves and grouped into runs as they come.
#pragma once

#include <mupdf/fitz.h>

#include "platform/pdftext/record_builder.h"

namespace zorv::pdftext {

// Draws `page` (its content, annotations and form fields) through the
// device into `records`. MuPDF's errors are thrown; what was read before
// one stays in `records`.
void DrawPageText(fz_context* ctx, fz_page* page, RecordBuilder& records);

}  // namespace zorv::pdftext
