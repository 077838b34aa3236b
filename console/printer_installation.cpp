#include "console/console_services.h"

namespace zorv {

// The printer set-up with CUPS comes with the console's printer pages; until
// then a job process finds its printer lists empty and the lists are built
// from the saved selections by the console.
bool FillJobPrinterLists(Runtime&) { return false; }
void CreatePrinter(Runtime&, const std::string&, const std::string&) {}
void DeleteVirtualPrinters(Runtime&) {}
// The printer check lists of the form pages are the console's; until they
// exist there is nothing to rebuild or to write back.
void RestorePrinterChecks(Runtime&) {}
void SavePrinterChecks(Runtime&) {}

}  // namespace zorv
