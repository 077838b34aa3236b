// The ZORV printer in CUPS: a class named after the printer with ten raw
// queues <name>Thread01..10 on the port program (zorv:/<name>), the job
// folders of each port, and the port program as CUPS's "zorv" backend.
// Every change is an lpadmin, cupsenable or cupsaccept run from an argument
// vector.
#pragma once

#include <string>
#include <vector>

#include "console/console_session.h"
#include "core/runtime.h"
#include "platform/print/offered_printers.h"

namespace zorv {

inline constexpr int kPortQueueCount = 10;

// "<compact>Thread01" .. "<compact>Thread10".
std::vector<std::string> PortQueueNames(const std::string& compactName);

// The commands that make or update the class `compactName` with its queues,
// in order: each queue before it joins the class, then sharing, then both
// enabled and accepting. `shared`: the class is offered to the network.
// `dialCode` "1" gives Letter paper, any other A4.
std::vector<std::vector<std::string>> PrinterInstallCommands(const std::string& compactName, bool shared,
                                                             const std::string& dialCode);

// True when CUPS has a destination whose compact name equals the printer's
// compact name, ignoring case.
bool PrinterExists(const std::string& printerName);

// Where CUPS looks for backends: $CUPS_SERVERBIN/backend, else
// /usr/lib/cups/backend.
std::string CupsBackendFolder();

// Installs or updates the printer; the reason when any step failed, in the
// words of the command that failed (empty on success). Shows nothing.
std::string InstallVirtualPrinter(const Process& rt, const std::string& printerName, const std::string& shareName);

// Installs or updates the printer and says how it went: "installed!" only
// when every step succeeded and CUPS lists the printer, else the
// administrator-rights dialog. A blank name does nothing.
void CreatePrinter(ConsoleSession& session, const std::string& printerName, const std::string& shareName);

// The error dialog's text for a printer that could not be made: the cause
// CUPS gave, or the request for administrative rights when they were
// missing.
std::string PrinterNotCreatedText(const std::string& printerName, const std::string& cause);

// "Create / Update Scrivane ZORV Printer": the printer of PrinterName,
// shared when ShareName is given.
void CreateConfiguredPrinter(ConsoleSession& session);

// The destinations the system owns: every queue on the port program
// (device zorv:) and the class its device names. Queues first.
std::vector<std::string> VirtualPrinterDestinations();

// What the removal of the system's printers did.
struct PrinterRemoval {
  bool CupsReached = false;
  std::vector<std::string> Removed;   // "printer <name>", "backend <path>", "print service"
  std::vector<std::string> Failures;  // what could not be removed, and why
};

// Removes every destination of VirtualPrinterDestinations, then the port
// program's copy in CUPS's backend folder once no queue is left on it, and
// the print service when it is installed. Removes nothing from CUPS when it
// cannot be reached.
PrinterRemoval RemoveVirtualPrinters(Process& rt);

}  // namespace zorv
