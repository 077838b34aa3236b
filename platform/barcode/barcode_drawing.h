// A zint symbol drawn as vectors onto a canvas page: placed in a region by
// an alignment, turned by any angle, the region blanked first when the
// symbol fits its width.
#pragma once

#include <cairo.h>

#include <string>

#include "platform/barcode/barcode_symbologies.h"

namespace zorv::barcode {

// A region of the page in pixels.
struct Region {
  double Left = 0, Top = 0, Right = 0, Bottom = 0;
};

struct DrawResult {
  bool Drawn = false;
  std::string Error;  // zint's text when it refused the value
  double Width = 0, Height = 0;  // the turned symbol's size in pixels
};

// "lt", "lc", "rb", "rt", "rc"; anything else is "lb".
// Returns the top-left corner of an image of that size placed in the region.
void PlaceInRegion(const std::string& alignment, const Region& region, double width, double height, double& x,
                   double& y);

DrawResult DrawBarcode(cairo_t* cr, const SymbolRequest& request, const std::string& value,
                       const std::string& alignment, double rotationDegrees, const Region& region);

struct ZintLibrary;
// The same with a given libzint (nullptr: none could be loaded).
DrawResult DrawBarcode(const ZintLibrary* zint, cairo_t* cr, const SymbolRequest& request, const std::string& value,
                       const std::string& alignment, double rotationDegrees, const Region& region);

}  // namespace zorv::barcode
