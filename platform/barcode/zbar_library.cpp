/*
 * Resolves each zbar function named in the header's list into a table, which LoadOnce hands out;
 * callers must check for nullptr.
 */
#include "platform/barcode/zbar_library.h"

#include "common/process/run_time_library.h"

namespace zorv::barcode {

bool LoadZbar(const char* fileName, ZbarLibrary& into) {
  return LoadFunctionTable(fileName, into, [](RunTimeLibrary& library, ZbarLibrary& table) {
    ZORV_ZBAR_FUNCTIONS(ZORV_RESOLVE_FUNCTION)
  });
}

const ZbarLibrary* Zbar() { return LoadOnce<ZbarLibrary, LoadZbar>(kZbarFileName); }

}  // namespace zorv::barcode
