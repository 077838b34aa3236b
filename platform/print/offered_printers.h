// The printers a user is offered: CUPS's destinations without the system's
// own virtual printers, and the tray list of one of them. The console's form
// pages and the client viewer offer the same lists.
#pragma once

#include <string>
#include <vector>

#include "platform/print/destination_list.h"
#include "platform/print/paper_sources.h"

namespace zorv {

// The destinations the system owns: every queue on the port program
// (device zorv:) and the class its device names. Queues first.
std::vector<std::string> VirtualPrinterDestinations(const std::vector<print::ListedDestination>& all);

// The printers offered, in CUPS's order: not the system's own virtual
// printers (by name, their zorv: queues and the classes of those), and
// printers of other hosts only when `networkPrinters`.
std::vector<std::string> OfferedPrinters(const std::vector<print::ListedDestination>& printers, bool networkPrinters);

// The tray list of `printer` (any case): per paper source "<name> (<n>)",
// then "----- Landscape -----" and "<name> - Landscape (<n>)", then
// "----- Portrait -----" and "<name> - Portrait (<n>)"; n is the source's
// place in the driver's list from 1, as printing takes a tray, and the name
// the driver's text for it, 24 characters at most. Empty for a printer that
// is not installed or has no sources.
std::vector<std::string> ListPrinterBins(const std::string& printer);
std::vector<std::string> TrayListEntries(const std::vector<print::PaperSource>& sources);

}  // namespace zorv
