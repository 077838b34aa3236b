#include "console/console_services.h"

namespace zorv {

void CreatePrinter(Runtime&, const std::string&, const std::string&) {}
void DeleteVirtualPrinters(Runtime&) {}

}  // namespace zorv
