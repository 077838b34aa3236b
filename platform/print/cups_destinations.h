// The CUPS destination list, freed on scope exit (inside platform/print only).
#pragma once

#include <cups/cups.h>

namespace zorv::print {

struct Destinations {
  cups_dest_t* list = nullptr;
  int count = 0;
  Destinations() { count = cupsGetDests2(CUPS_HTTP_DEFAULT, &list); }
  ~Destinations() { cupsFreeDests(count, list); }
  Destinations(const Destinations&) = delete;
  Destinations& operator=(const Destinations&) = delete;
};

}  // namespace zorv::print
