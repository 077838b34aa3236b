/*
 * Resolves each name in the macro list that also declares the table's fields, so fields and
 * lookups stay in step; Tesseract() shares one loaded table.
 */
#include "platform/ocr/tesseract_library.h"

#include "common/process/run_time_library.h"

namespace zorv::ocr {

bool LoadTesseract(const char* fileName, TesseractLibrary& into) {
  return LoadFunctionTable(fileName, into, [](RunTimeLibrary& library, TesseractLibrary& table) {
    ZORV_TESSERACT_FUNCTIONS(ZORV_RESOLVE_FUNCTION)
  });
}

const TesseractLibrary* Tesseract() { return LoadOnce<TesseractLibrary, LoadTesseract>(kTesseractFileName); }

}  // namespace zorv::ocr
