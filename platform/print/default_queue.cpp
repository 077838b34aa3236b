#include "platform/print/default_queue.h"

#include "platform/print/cups_destinations.h"

namespace zorv::print {

std::string DefaultQueue() {
  Destinations dests;
  if (!dests.list) return {};
  const cups_dest_t* dest = Cups()->cupsGetDest(nullptr, nullptr, dests.count, dests.list);
  return dest && dest->name ? dest->name : std::string();
}

}  // namespace zorv::print
