#include "platform/db/odbc_library.h"

namespace zorv::db {

bool LoadOdbc(const char* fileName, OdbcLibrary& into) {
  return LoadFunctionTable(fileName, into, [](RunTimeLibrary& library, OdbcLibrary& table) {
    ZORV_ODBC_FUNCTIONS(ZORV_RESOLVE_FUNCTION)
  });
}

const OdbcLibrary* Odbc() { return LoadOnce<OdbcLibrary, LoadOdbc>(kOdbcFileName); }

}  // namespace zorv::db
