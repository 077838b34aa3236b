// Pages from a scanner through SANE, one by one as they come. The device is
// SANE_DEFAULT_DEVICE when set, else the first SANE lists; pages are read
// in colour at the asked resolution. With the feeder a feeder source is
// chosen and pages are read until SANE says it is out of documents, which
// ends the run normally.
#pragma once

#include <functional>
#include <string>

#include "common/outcome.h"
#include "platform/scan/rgb_picture.h"
#include "platform/scan/sane_library.h"

namespace zorv::scan {

struct ScanRequest {
  int Dpi = 300;
  bool AutoFeed = true;
};

struct ScanResult {
  Outcome Result;  // why the run failed; pages delivered before stay delivered
  int Pages = 0;
};

// Each page goes to `page` as soon as it is read; `sane` is the library
// (nullptr: it could not be loaded).
ScanResult ScanPages(const ScanRequest& request, const std::function<void(RgbPicture&&)>& page,
                     const SaneLibrary* sane = Sane());

// The name of a SANE status as the test device's options spell it
// ("SANE_STATUS_JAMMED"), for messages and tests.
std::string SaneStatusName(int status);

}  // namespace zorv::scan
