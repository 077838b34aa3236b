// Barcode stamping: the barcodes of BarcodeCommandList drawn over a PDF.
#pragma once

#include <string>

#include "core/runtime.h"

namespace zorv {

enum BarcodeDocumentKind : int { BarcodeMainDocument = 1, BarcodeLabel = 2 };

// Draws every listed barcode over `pdf` (changed in place).
void StampBarcodes(Runtime& rt, const std::string& pdf, int kind);

}  // namespace zorv
