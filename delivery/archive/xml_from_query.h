// XML documents filled from the rows of a query (the createxml archive step).
#pragma once

#include <string>
#include <string_view>

#include "core/job/query_records.h"
#include "core/runtime.h"

namespace zorv {

bool CreateXmlFromQuery(const Process& rt, JobState& job, const std::string& documentPath,
                        const std::string& xmlTemplate, const std::string& sqlFile, const std::string& parameters,
                        const std::string& mode);

// The template filled with the rows: a line holding a self-closing element
// repeats once per row, other lines keep the first row's value; then the
// job's variables (their values escaped), %pdf% (the path) and %xpdf% (the
// PDF's bytes as "0x" + hexadecimal digits).
std::string FillXmlTemplate(const Process& rt, JobState& job, std::string_view templateText,
                            const QueryRecords& records, const std::string& pdfPath);

}  // namespace zorv
