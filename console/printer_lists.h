// The printer lists of the form pages: the check lists (PrinterList,
// PrinterListReduce, PDFStd) whose checked entries are saved as selection
// texts ("[entry][entry]…"), the printer and tray combo boxes of each copy,
// reduced copy and extra document, and the tray list of a printer. The
// console offers the printers CUPS has, without our own; a job rebuilds the
// lists from the saved texts alone.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "console/console_session.h"
#include "platform/print/destination_list.h"
#include "platform/print/paper_sources.h"

namespace zorv {

// The printers the lists offer, in CUPS's order: not the system's own
// virtual printers (by name, their zorv: queues and the classes of those),
// and printers of other hosts only when `networkPrinters` (a service runs,
// or a run-as login is set, that can reach them).
std::vector<std::string> OfferedPrinters(const std::vector<print::ListedDestination>& printers, bool networkPrinters);

// The checked entries, each in brackets, in list order; `flags` holds a
// "1" per checked entry.
std::string PrinterSelectionText(const std::vector<std::string>& entries, std::string_view flags);

// The tray list of `printer` (any case): per paper source "<name> (<n>)",
// then "----- Landscape -----" and "<name> - Landscape (<n>)", then
// "----- Portrait -----" and "<name> - Portrait (<n>)"; n is the source's
// place in the driver's list from 1, as printing takes a tray, and the name
// the driver's text for it, 24 characters at most. Empty for a printer that
// is not installed or has no sources.
std::vector<std::string> ListPrinterBins(Runtime& rt, const std::string& printer);
std::vector<std::string> TrayListEntries(const std::vector<print::PaperSource>& sources);

// The tray text kept when an extra document's "printer" is a file path: a
// folder path ("/…", "C:\…", "\\server\…"), else nothing.
std::string TrayPathOrEmpty(std::string_view printer, std::string_view tray);

// In a job process (a job user is set): the lists from the saved selection
// texts, true. Elsewhere false, and nothing changes.
bool FillJobPrinterLists(Runtime& rt);
// The lists for the restored form: a job's from its texts, the console's
// from CUPS with the saved entries checked.
void RestorePrinterChecks(Runtime& rt);
// The console's checks written back into the selection texts.
void SavePrinterChecks(Runtime& rt);

// A printer combo (PrinterList1, PrinterListReduce2, PrinterListExtra3 …)
// changed by the user: its tray combo offers the printer's trays, and keeps
// its text only when that is one of them.
void ChoosePrinter(ConsoleSession& session, std::string_view printerControl);
// A tray combo about to drop down: filled with its printer's trays when empty.
void OfferTrays(ConsoleSession& session, std::string_view trayControl);

}  // namespace zorv
