#include "platform/canvas/rsvg_library.h"

#include "common/run_time_library.h"

namespace zorv::canvas {

bool LoadRsvg(const char* fileName, RsvgLibrary& library) {
  RunTimeLibrary rsvg(fileName);
  if (!rsvg.Loaded()) return false;
  // The GLib functions are found among the library's own dependencies.
#define ZORV_RSVG_RESOLVE(name) rsvg.Resolve(library.name, #name);
  ZORV_RSVG_FUNCTIONS(ZORV_RSVG_RESOLVE)
#undef ZORV_RSVG_RESOLVE
  return rsvg.Complete();
}

const RsvgLibrary* Rsvg() {
  static RsvgLibrary library;
  static const RsvgLibrary* const loaded = LoadRsvg(kRsvgFileName, library) ? &library : nullptr;
  return loaded;
}

}  // namespace zorv::canvas
