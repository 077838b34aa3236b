// One printed output of the print passes: the request to the printing tool,
// the copy kept in the user's folder, and the main log row that says whether
// the print was handed over.
#pragma once

#include <string>
#include <string_view>

#include "core/runtime.h"
#include "core/tools/print_request.h"

namespace zorv {

// The printing tool's request: -p "<printer>" -title "<title>" -copies <n> "<pdf>".
// A double quote in the printer or title becomes a single one, so neither
// can end its field and add to the others.
// `options` (" -landscape ") follow the printer.
std::string PrintRequestText(std::string_view printer, std::string_view title, int copies, std::string_view pdf,
                             std::string_view options = {});

// Prints `pdf` through the tool runner. Taken when CUPS took the job or it
// was handed to the client viewer or the service; otherwise Reason holds
// what the scheduler (or the tool) said.
struct PrintTaken {
  bool Taken = false;
  std::string Reason;
};
PrintTaken PrintThroughTool(const Process& rt, JobState& job, std::string_view printerEntry, std::string_view title,
                            int copies, const std::string& pdf, std::string_view options = {});
// The same for a print whose printer is known by its fields.
PrintTaken PrintThroughTool(const Process& rt, JobState& job, const PrintJob& print);

// Advances the print archive name and copies `pdf` there when copies are kept.
void KeepPrintArchiveCopy(const Process& rt, JobState& job, const std::string& pdf);

// Main log row 48, "Sent to printer": `form` is "<form>/<language>" or "ALL".
void WritePrintedRow(const Process& rt, JobState& job, std::string_view form, std::string_view info, int pages);
// Row 84 of a print that did not go out.
void WritePrintErrorRow(const Process& rt, JobState& job, std::string_view form, std::string_view printer,
                        std::string_view reason, int pages);

}  // namespace zorv
