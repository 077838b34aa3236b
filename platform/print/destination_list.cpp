#include "platform/print/destination_list.h"

#include <cstdlib>

#include "platform/print/cups_destinations.h"

namespace zorv::print {

std::vector<ListedDestination> ListDestinations() {
  std::vector<ListedDestination> listed;
  Destinations dests;
  if (!dests.list) return listed;
  const CupsLibrary& cups = *Cups();
  for (int i = 0; i < dests.count; ++i) {
    const cups_dest_t& d = dests.list[i];
    // An instance ("queue/instance") is the same destination again.
    if (d.instance) continue;
    const auto option = [&](const char* name) {
      const char* v = cups.cupsGetOption(name, d.num_options, d.options);
      return std::string(v ? v : "");
    };
    const long type = std::strtol(option("printer-type").c_str(), nullptr, 10);
    listed.push_back(ListedDestination{d.name, option("device-uri"), option("printer-info"),
                                       (type & CUPS_PRINTER_CLASS) != 0, (type & CUPS_PRINTER_REMOTE) != 0});
  }
  return listed;
}

}  // namespace zorv::print
