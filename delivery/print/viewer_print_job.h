// Print jobs for the client viewer, in the "Print" folder of a user's
// folder: "<number>.txt" with a companion of the same base name, the
// companion written first, each under a temporary name and then renamed, so
// the viewer never takes half a job.
//   command-line job: companion "<number>.pdf"; one line of the printing
//     tool's arguments ending in "Print/<number>.pdf" in double quotes;
//   tab job: companion "<number>.rtf"; title TAB type TAB printer number
//     ("txt": the companion is plain text printed raw).
#pragma once

#include <string>
#include <string_view>

#include "core/runtime.h"

namespace zorv {

// The command line of a PDF `base` + ".pdf" for the printer (which may end
// in a user printer marker "[n]"), with copies 1.
std::string ViewerCommandLine(const Process& rt, std::string_view printer, std::string_view title,
                              std::string_view base);
// Writes the job file of a companion written already; throws when it cannot.
void WriteViewerCommandJob(const std::string& base, const std::string& line);
// Writes the companion text and the tab job file; throws when it cannot.
void WriteViewerTabJob(const std::string& base, std::string_view title, std::string_view type,
                       std::string_view printer, const std::string& companion);

}  // namespace zorv
