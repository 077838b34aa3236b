// The XLS copy of a data export: the export table as a worksheet.
#pragma once

#include <string>
#include <vector>

#include "core/runtime.h"
#include "platform/xls/xls_writer.h"

namespace zorv {

// The main window's workbook writer as it is configured: a BIFF4 worksheet,
// gridlines and headings, the default and header cell formats.
xls::XlsWriter ExportWorkbookWriter();

// `<export file without its extension>.xls`: each column whose row 0 (its
// name) is not empty, in order, names row first; texts cut to what a cell
// holds. A failure is logged at debug level; the export goes on.
void WriteXlsExport(const Process& rt, const std::vector<std::vector<std::string>>& rows,
                    const std::string& exportFile);

}  // namespace zorv
