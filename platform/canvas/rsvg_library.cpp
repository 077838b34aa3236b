#include "platform/canvas/rsvg_library.h"

#include "common/process/run_time_library.h"

namespace zorv::canvas {

bool LoadRsvg(const char* fileName, RsvgLibrary& into) {
  // The GLib functions are found among the library's own dependencies.
  return LoadFunctionTable(fileName, into, [](RunTimeLibrary& library, RsvgLibrary& table) {
    ZORV_RSVG_FUNCTIONS(ZORV_RESOLVE_FUNCTION)
  });
}

const RsvgLibrary* Rsvg() { return LoadOnce<RsvgLibrary, LoadRsvg>(kRsvgFileName); }

}  // namespace zorv::canvas
