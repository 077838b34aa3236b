#include "platform/scan/sane_library.h"

namespace zorv::scan {

bool LoadSane(const char* fileName, SaneLibrary& into) {
  return LoadFunctionTable(fileName, into, [](RunTimeLibrary& library, SaneLibrary& table) {
    ZORV_SANE_FUNCTIONS(ZORV_RESOLVE_FUNCTION)
  });
}

const SaneLibrary* Sane() { return LoadOnce<SaneLibrary, LoadSane>(kSaneFileName); }

}  // namespace zorv::scan
