// libzint, loaded when a job first draws a barcode. Linked, it cost every
// job's start, though few jobs draw barcodes. Used inside platform/barcode
// only.
#pragma once

#include <zint.h>

#include "common/process/run_time_library.h"

namespace zorv::barcode {

#define ZORV_ZINT_FUNCTIONS(F) F(ZBarcode_Create) F(ZBarcode_Delete) F(ZBarcode_Encode) F(ZBarcode_Buffer_Vector)

struct ZintLibrary {
  ZORV_ZINT_FUNCTIONS(ZORV_TABLE_FUNCTION)
};

inline constexpr const char* kZintFileName = "libzint.so.2.11";

// Fills `library` from the file; false when it cannot be loaded or lacks a
// function.
bool LoadZint(const char* fileName, ZintLibrary& library);

// The library, loaded on the first call; nullptr when it cannot be loaded.
const ZintLibrary* Zint();

}  // namespace zorv::barcode
