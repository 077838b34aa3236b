// The printer's installation and removal from the command line
// (`scrivanezorv /INSTALL`, `/UNINSTALL`), for a server without a desktop:
// what a console's first start does about the printer and the program
// folder, and its undoing, said on standard output.
#pragma once

#include <iosfwd>
#include <string>

#include "core/runtime.h"

namespace zorv {

// Loads the settings and makes the program's folders as a console start
// would, installs or updates the product's printer (the class, its ten port
// queues, the backend copy) and hands what root made to the account jobs run
// as. Says what it did on `out` and what failed on `errors`; 0 when the
// printer is installed and jobs have an account to run as, else 1.
int InstallFromCommandLine(Runtime& rt, const std::string& executable, std::ostream& out, std::ostream& errors);

// `scrivanezorv /UNINSTALL`: the client viewers told to end, then every
// queue on the port program, its class, the backend copy and the print
// service removed (RemoveVirtualPrinters), each named on `out`, what stayed
// on `errors`. Runs no job and writes nothing to the job log. 0 when all
// went, 1 when something stayed or CUPS could not be reached.
int UninstallFromCommandLine(Runtime& rt, const std::string& executable, std::ostream& out, std::ostream& errors);

}  // namespace zorv
