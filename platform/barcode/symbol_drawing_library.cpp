/*
 * Resolves the cairo calls for symbols into a table; the accessor returns a reference, so it
 * relies on the library having loaded.
 */
#include "platform/barcode/symbol_drawing_library.h"

namespace zorv::barcode {

bool LoadSymbolDrawing(const char* fileName, SymbolDrawingLibrary& into) {
  return LoadFunctionTable(fileName, into, [](RunTimeLibrary& library, SymbolDrawingLibrary& table) {
    ZORV_SYMBOL_DRAWING_FUNCTIONS(ZORV_RESOLVE_FUNCTION)
  });
}

const SymbolDrawingLibrary& SymbolDrawingCalls() {
  return *LoadOnce<SymbolDrawingLibrary, LoadSymbolDrawing>(kSymbolDrawingFileName);
}

}  // namespace zorv::barcode
