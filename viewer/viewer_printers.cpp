#include "viewer/viewer_printers.h"

#include "common/text/text_helpers.h"
#include "platform/print/offered_printers.h"

namespace zorv {

std::vector<std::string> ViewerPrinterNames(const std::vector<print::ListedDestination>& destinations) {
  return OfferedPrinters(destinations, true);
}

std::string ChooseFaxPrinter(const std::vector<std::string>& printers) {
  std::string chosen;
  for (const std::string& printer : printers) {
    const std::string lower = ToLower(printer);
    if (lower == "fax") return printer;
    if (chosen.empty() && (lower + " ").find("fax ") != std::string::npos) chosen = printer;
  }
  return chosen;
}

}  // namespace zorv
