// Extra documents filled from the rows of their companion query: each row's
// fields go into the next free place of the page ("%column%"), a row that
// finds no place starts the next page; "f_"/"footer_" columns fill the
// page's footer, "copies" the copies of the page.
#pragma once

#include <string>

#include "core/job/query_records.h"
#include "core/runtime.h"
#include "delivery/print/extra_document_pages.h"

namespace zorv {

void PrintExtraDocumentsWithQuery(const Process& rt, JobState& job, const std::string& sqlFile,
                                  const std::string& templateFile, const std::string& title,
                                  const std::string& parameters, const std::string& unused);

void FillTemplateFromRows(ExtraDocumentPages& pages, const WorkingTemplate& source, const QueryRecords& rows,
                          int copies);

}  // namespace zorv
