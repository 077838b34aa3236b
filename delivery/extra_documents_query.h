// Extra documents filled from the rows of their companion query: each row's
// fields go into the next free place of the page ("%column%"), a row that
// finds no place starts the next page; "f_"/"footer_" columns fill the
// page's footer, "copies" the copies of the page.
#pragma once

#include <string_view>

#include "core/runtime.h"
#include "delivery/extra_document_pages.h"

namespace zorv {

// `rows`: per row "column BEL value BEL" for each column, then "BEL BEL".
void FillTemplateFromRows(ExtraDocumentPages& pages, const WorkingTemplate& source,
                          std::string_view rows, int copies);

}  // namespace zorv
