// Where and how a received job is printed: a raw CUPS job on the brand's
// virtual printer or the account's own printer, with the routing fields as
// the zorv-route option.
#pragma once

#include <optional>
#include <string>

#include "common/outcome.h"
#include "lpdserver/lpd_routing.h"

namespace zorv::lpd {

// The virtual printer of the main program found in the program folder:
// ScrivaneZORV (also when none is found), Mervolt or ScrivanePRO.
std::string DefaultLpdPrinter(const std::string& programFolder);
// The account's PRINTER when CUPS knows it by name or description (ignoring
// case), as CUPS spells it; else the default printer.
std::string ChooseLpdPrinter(const std::string& programFolder, const std::string& accountPrinter);

// Sends the file's bytes as one raw job titled `title` (UTF-8), with the
// routing option when `route` is given. Failed, with the reason, when CUPS
// refused.
Outcome PrintRawJob(const std::string& printer, const std::string& title, const std::string& dataPath,
                    const std::optional<RoutedFields>& route);

}  // namespace zorv::lpd
