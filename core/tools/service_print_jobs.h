// The print service's side of the print hand-over in zorvprint: a job
// process that finds the service installed leaves <name>.pdf and, once the
// PDF is complete, <name>.txt with the printing tool's line and CR LF
// (core/tools/print_request.h). The service prints each pair and removes it.
#pragma once

#include <ostream>
#include <string>

namespace zorv {

struct ServicePrintRound {
  int Printed = 0;
  int Failed = 0;
};

// Prints every complete pair in `folder` through CUPS and removes it. A pair
// that does not print is reported on `log` and renamed to <name>.pdf.failed
// and <name>.txt.failed, so that it is kept and not tried again. A line is
// read up to its line end only: a pair still being written waits.
ServicePrintRound PrintWaitingPairs(const std::string& folder, std::ostream& log);

}  // namespace zorv
