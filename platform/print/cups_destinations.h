// The CUPS destination list, freed on scope exit (inside platform/print only).
#pragma once

#include "platform/print/cups_library.h"

namespace zorv::print {

// Empty when libcups cannot be loaded.
struct Destinations {
  cups_dest_t* list = nullptr;
  int count = 0;
  Destinations() {
    if (const CupsLibrary* cups = Cups()) count = cups->cupsGetDests2(CUPS_HTTP_DEFAULT, &list);
  }
  ~Destinations() {
    if (list) Cups()->cupsFreeDests(count, list);
  }
  Destinations(const Destinations&) = delete;
  Destinations& operator=(const Destinations&) = delete;
};

}  // namespace zorv::print
