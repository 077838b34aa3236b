#include "platform/barcode/zint_library.h"

#include "common/run_time_library.h"

namespace zorv::barcode {

bool LoadZint(const char* fileName, ZintLibrary& library) {
  RunTimeLibrary zint(fileName);
  if (!zint.Loaded()) return false;
#define ZORV_ZINT_RESOLVE(name) zint.Resolve(library.name, #name);
  ZORV_ZINT_FUNCTIONS(ZORV_ZINT_RESOLVE)
#undef ZORV_ZINT_RESOLVE
  return zint.Complete();
}

const ZintLibrary* Zint() {
  static ZintLibrary library;
  static const ZintLibrary* const loaded = LoadZint(kZintFileName, library) ? &library : nullptr;
  return loaded;
}

}  // namespace zorv::barcode
