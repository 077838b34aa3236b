// The barcode types a form variable may name, and what each becomes in zint:
// the seven classic linear names (128, 39, 39WC, EAN8, EAN13, 2OF5, 2OF5WC),
// whose width is a module width in pixels, and zint's own names, whose width
// is zint's scale.
#pragma once

#include <optional>
#include <string_view>

namespace zorv::barcode {

// Whether a type name (any case) is one a barcode variable may use.
bool IsAcceptedBarcodeType(std::string_view type);

// What zint is asked to draw.
struct SymbolRequest {
  int Symbology = 0;  // zint's BARCODE_ number
  float Scale = 1;    // zint's scale: one module is 2 × Scale pixels
  float Height = 0;   // bar height in modules
  int Option2 = 0;    // zint's option_2 (a check digit for Code 39 and 2 of 5)
};

// The request for a type with the definition's width and height (pixels
// at 300 dpi for the linear names); nullopt for a name not accepted.
std::optional<SymbolRequest> SymbolRequestOf(std::string_view type, double width, double height);

}  // namespace zorv::barcode
