/*
 * Resolves the cairo calls into one table, reached as a pointer to check or, once a canvas exists,
 * as a plain reference.
 */
#include "platform/canvas/cairo_library.h"

namespace zorv::canvas {

bool LoadCairo(const char* fileName, CairoLibrary& into) {
  return LoadFunctionTable(fileName, into, [](RunTimeLibrary& library, CairoLibrary& table) {
    ZORV_CAIRO_FUNCTIONS(ZORV_RESOLVE_FUNCTION)
  });
}

const CairoLibrary* Cairo() { return LoadOnce<CairoLibrary, LoadCairo>(kCairoFileName); }

const CairoLibrary& DrawingCalls() { return *Cairo(); }

}  // namespace zorv::canvas
