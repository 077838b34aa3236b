// Barcode reading: the barcodes printed in the job PDF as page text records.
#pragma once

#include <string>

#include "core/runtime.h"

namespace zorv {

// The barcodes of the job PDF as keyed page text records (26-digit sort key
// in front), CR LF separated; empty when none were read.
std::string CheckForBarcodes(Runtime& rt);

}  // namespace zorv
