#include "platform/barcode/zbar_library.h"

#include "common/run_time_library.h"

namespace zorv::barcode {

bool LoadZbar(const char* fileName, ZbarLibrary& library) {
  RunTimeLibrary zbar(fileName);
  if (!zbar.Loaded()) return false;
#define ZORV_ZBAR_RESOLVE(name) zbar.Resolve(library.name, #name);
  ZORV_ZBAR_FUNCTIONS(ZORV_ZBAR_RESOLVE)
#undef ZORV_ZBAR_RESOLVE
  return zbar.Complete();
}

const ZbarLibrary* Zbar() {
  static ZbarLibrary library;
  static const ZbarLibrary* const loaded = LoadZbar(kZbarFileName, library) ? &library : nullptr;
  return loaded;
}

}  // namespace zorv::barcode
