// unixODBC's driver manager, loaded when a job first opens a database.
// Linked, it cost every job's start, though few jobs write to a database.
// Used inside platform/db only.
#pragma once

#include <sql.h>
#include <sqlext.h>

#include "common/process/run_time_library.h"

namespace zorv::db {

#define ZORV_ODBC_FUNCTIONS(F)                                                                                      \
  F(SQLAllocHandle) F(SQLBindParameter) F(SQLColumns) F(SQLDescribeCol) F(SQLDisconnect) F(SQLDriverConnect) F(SQLEndTran)      \
  F(SQLExecute) F(SQLFetch) F(SQLFreeHandle) F(SQLGetData) F(SQLGetDiagRec) F(SQLGetInfo) F(SQLNumResultCols)     \
  F(SQLPrepare) F(SQLRowCount) F(SQLSetConnectAttr) F(SQLSetEnvAttr) F(SQLSetStmtAttr) F(SQLTables)

struct OdbcLibrary {
  ZORV_ODBC_FUNCTIONS(ZORV_TABLE_FUNCTION)
};

inline constexpr const char* kOdbcFileName = "libodbc.so.2";

// Fills `library` from the file; false when it cannot be loaded or lacks a
// function.
bool LoadOdbc(const char* fileName, OdbcLibrary& library);

// The library, loaded on the first call; nullptr when it cannot be loaded.
const OdbcLibrary* Odbc();

}  // namespace zorv::db
