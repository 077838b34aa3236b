#include "jobengine/barcode_reading.h"

namespace zorv {

// Built with barcode reading; until then no barcode is read.
std::string CheckForBarcodes(Runtime&) { return {}; }

}  // namespace zorv
