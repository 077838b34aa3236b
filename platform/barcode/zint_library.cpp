/*
 * Resolves each zint function named in the header's list into a table, which LoadOnce hands out;
 * callers must check for nullptr.
 */
#include "platform/barcode/zint_library.h"

#include "common/process/run_time_library.h"

namespace zorv::barcode {

bool LoadZint(const char* fileName, ZintLibrary& into) {
  return LoadFunctionTable(fileName, into, [](RunTimeLibrary& library, ZintLibrary& table) {
    ZORV_ZINT_FUNCTIONS(ZORV_RESOLVE_FUNCTION)
  });
}

const ZintLibrary* Zint() { return LoadOnce<ZintLibrary, LoadZint>(kZintFileName); }

}  // namespace zorv::barcode
