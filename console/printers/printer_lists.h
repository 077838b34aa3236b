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
#include "platform/print/offered_printers.h"

namespace zorv {

// The checked entries, each in brackets, in list order; `flags` holds a
// "1" per checked entry.
std::string PrinterSelectionText(const std::vector<std::string>& entries, std::string_view flags);

// The tray text kept when an extra document's "printer" is a file path: a
// folder path ("/…", "C:\…", "\\server\…"), else nothing.
std::string TrayPathOrEmpty(std::string_view printer, std::string_view tray);

// In a job process (a job user is set): the lists from the saved selection
// texts, true. Elsewhere false, and nothing changes.
bool FillJobPrinterLists(Process& rt, const JobState& job);
// The lists for the restored form: a job's from its texts, the console's
// from CUPS with the saved entries checked.
void RestorePrinterChecks(Process& rt, const JobState& job);
// The console's checks written back into the selection texts.
void SavePrinterChecks(Process& rt, const JobState& job);

// A printer combo (PrinterList1, PrinterListReduce2, PrinterListExtra3 …)
// changed by the user: its tray combo offers the printer's trays, and keeps
// its text only when that is one of them.
void ChoosePrinter(ConsoleSession& session, std::string_view printerControl);
// A tray combo about to drop down: filled with its printer's trays when empty.
void OfferTrays(ConsoleSession& session, std::string_view trayControl);

}  // namespace zorv
