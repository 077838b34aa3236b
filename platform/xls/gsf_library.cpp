#include "platform/xls/gsf_library.h"

#include "common/run_time_library.h"

namespace zorv::xls {

bool LoadGsf(const char* fileName, GsfLibrary& library) {
  RunTimeLibrary gsf(fileName);
  if (!gsf.Loaded()) return false;
  // The GLib functions are found among the library's own dependencies.
#define ZORV_GSF_RESOLVE(name) gsf.Resolve(library.name, #name);
  ZORV_GSF_FUNCTIONS(ZORV_GSF_RESOLVE)
#undef ZORV_GSF_RESOLVE
  return gsf.Complete();
}

const GsfLibrary* Gsf() {
  static GsfLibrary library;
  static const GsfLibrary* const loaded = LoadGsf(kGsfFileName, library) ? &library : nullptr;
  return loaded;
}

}  // namespace zorv::xls
