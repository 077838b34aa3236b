#include "platform/ocr/tesseract_library.h"

#include "common/run_time_library.h"

namespace zorv::ocr {

bool LoadTesseract(const char* fileName, TesseractLibrary& library) {
  RunTimeLibrary tesseract(fileName);
  if (!tesseract.Loaded()) return false;
#define ZORV_TESSERACT_RESOLVE(name) tesseract.Resolve(library.name, #name);
  ZORV_TESSERACT_FUNCTIONS(ZORV_TESSERACT_RESOLVE)
#undef ZORV_TESSERACT_RESOLVE
  return tesseract.Complete();
}

const TesseractLibrary* Tesseract() {
  static TesseractLibrary library;
  static const TesseractLibrary* const loaded = LoadTesseract(kTesseractFileName, library) ? &library : nullptr;
  return loaded;
}

}  // namespace zorv::ocr
