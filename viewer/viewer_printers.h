// The printers the viewer offers in its printer lists (Printer1 to Printer6)
// and the printer its Fax action prints to.
#pragma once

#include <string>
#include <vector>

#include "platform/print/destination_list.h"

namespace zorv {

// CUPS's printers in its order, without the system's own virtual printers
// (by name, their zorv: queues and the classes of those). The user's
// desktop reaches other hosts' printers itself, so they stay.
std::vector<std::string> ViewerPrinterNames(const std::vector<print::ListedDestination>& destinations);

// The fax printer among `printers`: one named "fax" (any case) wins, else the
// first with the word fax at its end or before a blank ("HP Fax",
// "Office Fax Driver", not "Faxserver"); empty when none qualifies.
std::string ChooseFaxPrinter(const std::vector<std::string>& printers);

}  // namespace zorv
