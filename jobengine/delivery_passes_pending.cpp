#include "jobengine/delivery_passes.h"

namespace zorv {

// The passes are built with the delivery channels; until then no pass takes a
// record, and a run whose document named a form logs "Nothing to process!".
void ArchivePass(Runtime&) {}
void PrintPass(Runtime&) {}
void ReducedPrintPass(Runtime&) {}
void UserPrinterPass(Runtime&) {}
void EmailPass(Runtime&) {}
void FaxPass(Runtime&) {}

}  // namespace zorv
