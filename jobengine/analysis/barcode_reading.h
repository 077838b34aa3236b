// Barcode reading: the barcodes printed in the job PDF as page text records.
#pragma once

#include <string>

#include "core/runtime.h"
#include "platform/barcode/barcode_scanner.h"

namespace zorv {

// The reader's options from the form's settings (symbologies, directions,
// scan interval).
barcode::ScanOptions BarcodeScanOptions(const Settings& settings);

// A barcode found at (x, y, width, height) pixels of a 300-dpi page image,
// as a keyed page text record (26-digit sort key in front), without line end.
std::string BarcodeRecord(int page, const barcode::FoundBarcode& found);

// The barcodes of `pdf` as keyed page text records, CR LF separated; empty
// when none were read or the form reads none. The pages found are added to
// the job's BarcodePages.
std::string ReadBarcodeRecords(const Process& rt, JobState& job, const std::string& pdf);

// The same for the job PDF.
std::string CheckForBarcodes(Runtime& rt);

}  // namespace zorv
