#include "platform/xls/gsf_library.h"

#include "common/process/run_time_library.h"

namespace zorv::xls {

bool LoadGsf(const char* fileName, GsfLibrary& into) {
  // The GLib functions are found among the library's own dependencies.
  return LoadFunctionTable(fileName, into, [](RunTimeLibrary& library, GsfLibrary& table) {
    ZORV_GSF_FUNCTIONS(ZORV_RESOLVE_FUNCTION)
  });
}

const GsfLibrary* Gsf() { return LoadOnce<GsfLibrary, LoadGsf>(kGsfFileName); }

}  // namespace zorv::xls
