// A page's text read straight from its content streams, for pages whose
// text takes its place and colour from nothing but the text and colour
// operators: MuPDF's drawing interpreter works out a box for every glyph
// and gathers the glyphs into text objects, which was most of the time a
// page of text took to read.
#pragma once

#include <mupdf/fitz.h>

#include "platform/pdftext/record_builder.h"

namespace zorv::pdftext {

// Adds the glyphs of `page` to `records` exactly as drawing it through the
// records device would, and true; false, with `records` to be thrown away,
// when the page has anything this reader leaves to drawing: annotations,
// patterns, soft masks, Type 3 fonts, vertical writing, text that is
// outlined, clipped, invisible or hidden, a graphics state changed under
// text not yet painted, or an error (drawing meets it again, and keeps what
// it read before it).
bool ReadContentText(fz_context* ctx, fz_page* page, RecordBuilder& records);

}  // namespace zorv::pdftext
