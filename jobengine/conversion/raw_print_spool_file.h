// Prints the job's spool copy (the print data as received) raw to a printer.
#pragma once

#include <string_view>

#include "core/runtime.h"
#include "platform/print/raw_print.h"

namespace zorv {

RawPrintOutcome RawPrintSpoolFile(const JobState& job, std::string_view printer, std::string_view title);

}  // namespace zorv
