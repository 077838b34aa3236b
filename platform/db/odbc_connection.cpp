/*
 * Runs SQL through unixODBC's C interface and turns its return codes into results or DbError.
 * Connection::open allocates an environment, then a connection under it, and keeps both in Handles
 * with the secrets to mask and the transaction flags. Each execute, query or catalogue call needs
 * that open connection and takes a short-lived Statement; execute and query prepare it, bind the
 * values and run it. ReadResult then fetches rows, and ReadColumn gathers each value in chunks.
 * begin records in Handles how the transaction was started, and endTransaction reads that to end
 * it the same way.
 */
#include "platform/db/odbc_connection.h"

#include <cstdint>

#include "common/text/text_helpers.h"
#include "platform/db/connection_string.h"
#include "platform/db/odbc_library.h"

namespace zorv::db {
namespace {

// Statements that hang on a locked table or a dead server end after this.
constexpr SQLULEN kQueryTimeoutSeconds = 60;

// ODBC numbers diagnostic records from 1, so the loop asks for 1, 2, 3 until a call no longer
// succeeds, and joins them as "[state] message". A null handle gives an empty text. The next ODBC
// call on the same handle discards its records, so this has to run straight after the failing
// call.
std::string Diagnostics(const OdbcLibrary& odbc, SQLSMALLINT type, SQLHANDLE handle) {
  std::string text;
  if (!handle) return text;
  for (SQLSMALLINT i = 1;; ++i) {
    SQLCHAR state[6] = {};
    SQLCHAR message[1024] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    SQLRETURN rc = odbc.SQLGetDiagRec(type, handle, i, state, &native, message, sizeof(message), &length);
    if (!SQL_SUCCEEDED(rc)) break;
    if (!text.empty()) text += " ";
    text += "[" + std::string(reinterpret_cast<char*>(state)) + "] " + reinterpret_cast<char*>(message);
  }
  return text;
}

// Owns one statement handle and frees it on every way out of a method, exceptions included.
// Copying is barred because two owners would free the same handle.
class Statement {
 public:
  Statement(const OdbcLibrary& odbc, SQLHDBC dbc) : odbc_(odbc) {
    // No statement handle exists when this fails, so the reason is read from the connection
    // handle.
    if (!SQL_SUCCEEDED(odbc.SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt_)))
      throw DbError("Cannot create a statement: " + Diagnostics(odbc, SQL_HANDLE_DBC, dbc));
    // The result is not checked: a driver that refuses the timeout still runs the statement, only
    // without that limit.
    odbc.SQLSetStmtAttr(stmt_, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(kQueryTimeoutSeconds), 0);
  }
  ~Statement() {
    if (stmt_) odbc_.SQLFreeHandle(SQL_HANDLE_STMT, stmt_);
  }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  SQLHSTMT get() const { return stmt_; }

 private:
  const OdbcLibrary& odbc_;
  SQLHSTMT stmt_ = nullptr;
};

// Binds every parameter; the buffers live in `storage` until the statement ran.
struct BoundParams {
  // One slot per parameter in each vector. The indicator holds the byte length of a text or binary
  // value, or SQL_NULL_DATA for NULL; the number vectors are filled only at the positions of that
  // type.
  std::vector<SQLLEN> indicators;
  std::vector<long long> integers;
  std::vector<double> doubles;
};

// SQLBindParameter stores addresses, not values, and the driver reads them during SQLExecute. Both
// `params` and `b` must therefore stay alive and unchanged until then.
void Bind(const OdbcLibrary& odbc, SQLHSTMT stmt, const std::vector<DbParam>& params, BoundParams& b) {
  // All vectors get their final size before an address is taken; growing one inside the loop would
  // move its buffer and leave earlier bindings dangling.
  b.indicators.resize(params.size());
  b.integers.resize(params.size());
  b.doubles.resize(params.size());
  for (std::size_t i = 0; i < params.size(); ++i) {
    // ODBC counts parameter markers from 1, so params[0] fills the first "?".
    const SQLUSMALLINT n = static_cast<SQLUSMALLINT>(i + 1);
    SQLRETURN rc;
    if (const auto* text = std::get_if<std::string>(&params[i])) {
      b.indicators[i] = static_cast<SQLLEN>(text->size());
      // Drivers may reject a column size of 0, so an empty text is declared with size 1. Its
      // indicator stays 0, which makes it an empty string and not NULL.
      const SQLULEN size = text->empty() ? 1 : text->size();
      // A text of 4000 bytes still goes as VARCHAR, one of 4001 as LONGVARCHAR. The const_cast is
      // sound because an input parameter is only read.
      rc = odbc.SQLBindParameter(stmt, n, SQL_PARAM_INPUT, SQL_C_CHAR, size > 4000 ? SQL_LONGVARCHAR : SQL_VARCHAR, size,
                            0, const_cast<char*>(text->data()), static_cast<SQLLEN>(text->size()), &b.indicators[i]);
    } else if (const auto* number = std::get_if<long long>(&params[i])) {
      b.integers[i] = *number;
      // The length of a fixed-size number is ignored, but the indicator must not hold
      // SQL_NULL_DATA, or the number would be sent as NULL.
      b.indicators[i] = 0;
      rc = odbc.SQLBindParameter(stmt, n, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0, 0, &b.integers[i], 0,
                            &b.indicators[i]);
    } else if (const auto* bytes = std::get_if<DbBytes>(&params[i])) {
      b.indicators[i] = static_cast<SQLLEN>(bytes->data.size());
      const SQLULEN size = bytes->data.empty() ? 1 : bytes->data.size();
      rc = odbc.SQLBindParameter(stmt, n, SQL_PARAM_INPUT, SQL_C_BINARY, SQL_VARBINARY, size, 0,
                            const_cast<char*>(bytes->data.data()), static_cast<SQLLEN>(bytes->data.size()),
                            &b.indicators[i]);
    } else if (const auto* real = std::get_if<double>(&params[i])) {
      b.doubles[i] = *real;
      b.indicators[i] = 0;
      rc = odbc.SQLBindParameter(stmt, n, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 0, 0, &b.doubles[i], 0,
                            &b.indicators[i]);
    } else {
      // The indicator alone makes the value NULL, so no buffer is given. With no type to go by in
      // the monostate, the parameter is declared as VARCHAR.
      b.indicators[i] = SQL_NULL_DATA;
      rc = odbc.SQLBindParameter(stmt, n, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 1, 0, nullptr, 0, &b.indicators[i]);
    }
    if (!SQL_SUCCEEDED(rc)) throw DbError("Cannot bind parameter " + std::to_string(n) + ": " +
                                          Diagnostics(odbc, SQL_HANDLE_STMT, stmt));
  }
}

bool IsBinaryType(SQLSMALLINT type) {
  return type == SQL_BINARY || type == SQL_VARBINARY || type == SQL_LONGVARBINARY;
}

// Text columns arrive as text; binary columns as their bytes (not as the
// driver's hexadecimal text).
DbValue ReadColumn(const OdbcLibrary& odbc, SQLHSTMT stmt, SQLUSMALLINT column, bool binary) {
  std::string value;
  char buffer[4096];
  // A text chunk ends in a terminating zero; a binary chunk does not.
  const std::size_t room = binary ? sizeof(buffer) : sizeof(buffer) - 1;
  // Each SQLGetData call on the same column continues where the last one stopped. A text of 10000
  // bytes arrives as 4095, 4095 and 1810 bytes, the indicator reading 10000, 5905 and 1810.
  while (true) {
    SQLLEN indicator = 0;
    SQLRETURN rc = odbc.SQLGetData(stmt, column, binary ? SQL_C_BINARY : SQL_C_CHAR, buffer, sizeof(buffer), &indicator);
    if (rc == SQL_NO_DATA) break;
    if (!SQL_SUCCEEDED(rc)) throw DbError(Diagnostics(odbc, SQL_HANDLE_STMT, stmt));
    if (indicator == SQL_NULL_DATA) return std::nullopt;
    // The indicator tells how much was left before this call, not how much was copied. When it is
    // unknown or larger than the room, the buffer is full and `room` bytes count; otherwise it is
    // the exact size of the last part.
    std::size_t got = (indicator == SQL_NO_TOTAL || indicator > static_cast<SQLLEN>(room) ||
                       (!binary && indicator == static_cast<SQLLEN>(sizeof(buffer))))
                          ? room
                          : static_cast<std::size_t>(indicator);
    value.append(buffer, got);
    // SQL_SUCCESS means the rest of the value fitted. A cut value returns SQL_SUCCESS_WITH_INFO,
    // which keeps the loop going.
    if (rc == SQL_SUCCESS) break;
  }
  return value;
}

}  // namespace

struct Connection::Handles {
  explicit Handles(const OdbcLibrary& library) : odbc(library) {}
  Handles(const Handles&) = delete;
  Handles& operator=(const Handles&) = delete;

  const OdbcLibrary& odbc;
  SQLHENV env = nullptr;
  SQLHDBC dbc = nullptr;
  // True only between a successful SQLDriverConnect and the disconnect; `dbc` alone does not show
  // it, as that handle exists before connecting.
  bool open = false;
  // A transaction begun and ended by statements of its own (SQLite's
  // immediate transactions), not by the driver.
  bool statementTransaction = false;
  // The isolation to set back when the transaction ends.
  bool isolationSet = false;
  // Taken from the connection string in open, before the first call of fail, which masks them in
  // its messages.
  std::vector<std::string> secrets;

  // ODBC demands this order: a connection must be disconnected before its handle is freed, and
  // freed before its environment. The checks let a half-finished open clean up just what it got.
  ~Handles() {
    if (open) odbc.SQLDisconnect(dbc);
    if (dbc) odbc.SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    if (env) odbc.SQLFreeHandle(SQL_HANDLE_ENV, env);
  }
  // Driver messages may quote what they were given; passwords never leave.
  [[noreturn]] void fail(const std::string& what, SQLSMALLINT type, SQLHANDLE handle) const {
    std::string diag = Diagnostics(odbc, type, handle);
    throw DbError(ScrubSecrets(diag.empty() ? what : what + ": " + diag, secrets));
  }
};

namespace {

// The rows of an executed statement's result set; none when it has none.
template <typename Failer>
DbResult ReadResult(const OdbcLibrary& odbc, SQLHSTMT stmt, const Failer& h) {
  // The template parameter lets this free function use the fail method of Handles, a private type
  // of Connection that it could not name.
  DbResult result;
  SQLSMALLINT columns = 0;
  odbc.SQLNumResultCols(stmt, &columns);
  if (columns <= 0) return result;  // no result set (an insert or an update)
  std::vector<bool> binary;
  for (SQLSMALLINT c = 1; c <= columns; ++c) {
    SQLCHAR name[256] = {};
    SQLSMALLINT nameLength = 0, type = 0, digits = 0, nullable = 0;
    SQLULEN size = 0;
    // The result is not checked: if the call fails, the name stays empty and the type 0, so the
    // column is read as text.
    odbc.SQLDescribeCol(stmt, c, name, sizeof(name), &nameLength, &type, &size, &digits, &nullable);
    result.columns.emplace_back(reinterpret_cast<char*>(name));
    binary.push_back(IsBinaryType(type));
  }
  while (true) {
    const SQLRETURN rc = odbc.SQLFetch(stmt);
    if (rc == SQL_NO_DATA) break;
    if (!SQL_SUCCEEDED(rc)) h.fail("Cannot read the rows", SQL_HANDLE_STMT, stmt);
    std::vector<DbValue> row;
    row.reserve(columns);
    // Columns are read from left to right, since many drivers allow SQLGetData only in rising
    // order. ODBC counts them from 1, `binary` from 0.
    for (SQLSMALLINT c = 1; c <= columns; ++c)
      row.push_back(ReadColumn(odbc, stmt, static_cast<SQLUSMALLINT>(c), binary[c - 1]));
    result.rows.push_back(std::move(row));
  }
  return result;
}

}  // namespace

Connection::Connection() : Connection(Odbc()) {}

Connection::Connection(const OdbcLibrary* odbc) : odbc_(odbc) {}
// The destructor and the moves are defined here, not in the header, because unique_ptr needs the
// complete Handles to delete it. A moved-from Connection has no handles and counts as closed.
Connection::~Connection() = default;
Connection::Connection(Connection&&) noexcept = default;
Connection& Connection::operator=(Connection&&) noexcept = default;

void Connection::open(const std::string& odbcConnectionString, int timeoutSeconds) {
  close();
  if (!odbc_) throw DbError("The database library libodbc cannot be loaded");
  const OdbcLibrary& odbc = *odbc_;
  // Replacing the old Handles frees its handles, and the new one starts with the transaction flags
  // cleared.
  h_ = std::make_unique<Handles>(odbc);
  h_->secrets = ConnectionSecrets(odbcConnectionString);
  if (!SQL_SUCCEEDED(odbc.SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &h_->env)))
    throw DbError("Cannot start the ODBC driver manager");
  // The ODBC version must be declared before a connection handle is allocated, or the driver
  // manager refuses the allocation.
  odbc.SQLSetEnvAttr(h_->env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  if (!SQL_SUCCEEDED(odbc.SQLAllocHandle(SQL_HANDLE_DBC, h_->env, &h_->dbc)))
    h_->fail("Cannot create a connection", SQL_HANDLE_ENV, h_->env);
  // ODBC takes whole-number attributes in the pointer argument itself: 15 seconds is passed as the
  // pointer value 15, not as the address of a number.
  const auto timeout = reinterpret_cast<SQLPOINTER>(static_cast<std::intptr_t>(timeoutSeconds));
  // The login timeout has an effect only if it is set before connecting.
  odbc.SQLSetConnectAttr(h_->dbc, SQL_ATTR_LOGIN_TIMEOUT, timeout, 0);
  odbc.SQLSetConnectAttr(h_->dbc, SQL_ATTR_CONNECTION_TIMEOUT, timeout, 0);
  SQLCHAR out[2048];
  SQLSMALLINT outLength = 0;
  // SQL_DRIVER_NOPROMPT makes missing details an error and not a dialog. The completed string in
  // `out` is not used.
  SQLRETURN rc = odbc.SQLDriverConnect(h_->dbc, nullptr,
                                  reinterpret_cast<SQLCHAR*>(const_cast<char*>(odbcConnectionString.c_str())),
                                  static_cast<SQLSMALLINT>(odbcConnectionString.size()), out, sizeof(out),
                                  &outLength, SQL_DRIVER_NOPROMPT);
  // After a failure `open` is still false, so isOpen reports false and the handles wait for the
  // next open or the destructor.
  if (!SQL_SUCCEEDED(rc)) h_->fail("Cannot connect to the database", SQL_HANDLE_DBC, h_->dbc);
  h_->open = true;
}

// Only disconnects; the handles stay allocated until the next open or the destructor. Calling it
// twice, or before any open, does nothing.
void Connection::close() {
  if (h_ && h_->open) {
    h_->odbc.SQLDisconnect(h_->dbc);
    h_->open = false;
  }
}

bool Connection::isOpen() const { return h_ && h_->open; }

std::string Connection::dbmsName() {
  if (!isOpen()) throw DbError("The database connection is not open");
  const OdbcLibrary& odbc = h_->odbc;
  SQLCHAR name[256] = {};
  SQLSMALLINT length = 0;
  if (!SQL_SUCCEEDED(odbc.SQLGetInfo(h_->dbc, SQL_DBMS_NAME, name, sizeof(name), &length)))
    h_->fail("Cannot read the database product", SQL_HANDLE_DBC, h_->dbc);
  return reinterpret_cast<char*>(name);
}

// Looks for a part of the product name in lower case, so "Microsoft SQL Server" gives SqlServer.
// The driver is asked on every call; nothing is cached.
Dialect Connection::dialect() {
  const std::string name = ToLower(dbmsName());
  if (name.find("sqlite") != std::string::npos) return Dialect::Sqlite;
  if (name.find("postgres") != std::string::npos) return Dialect::PostgreSql;
  if (name.find("sql server") != std::string::npos) return Dialect::SqlServer;
  return Dialect::Other;
}

long long Connection::execute(std::string_view sql, const std::vector<DbParam>& params) {
  if (!isOpen()) throw DbError("The database connection is not open");
  const OdbcLibrary& odbc = h_->odbc;
  Statement stmt(odbc, h_->dbc);
  // A string_view need not end in a zero, which SQL_NTS relies on, and SQLPrepare wants a writable
  // pointer; the copy provides both.
  std::string text(sql);
  if (!SQL_SUCCEEDED(odbc.SQLPrepare(stmt.get(), reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS)))
    h_->fail("Cannot prepare the statement", SQL_HANDLE_STMT, stmt.get());
  BoundParams bound;
  Bind(odbc, stmt.get(), params, bound);
  SQLRETURN rc = odbc.SQLExecute(stmt.get());
  if (rc == SQL_NO_DATA) return 0;  // a searched update or delete that matched no row
  if (!SQL_SUCCEEDED(rc)) h_->fail("The statement failed", SQL_HANDLE_STMT, stmt.get());
  SQLLEN rows = -1;
  if (!SQL_SUCCEEDED(odbc.SQLRowCount(stmt.get(), &rows))) rows = -1;
  return rows;
}

void Connection::begin(Isolation isolation) {
  if (!isOpen()) throw DbError("The database connection is not open");
  const OdbcLibrary& odbc = h_->odbc;
  if (isolation == Isolation::FirstReadOnly) {
    const Dialect d = dialect();
    if (d == Dialect::Sqlite) {
      // Deferred, SQLite's transaction would let another writer in between
      // the first read and the first write.
      execute("BEGIN IMMEDIATE");
      // Set only once BEGIN IMMEDIATE has succeeded; if it throws, endTransaction will not send a
      // COMMIT for a transaction that never began. Autocommit stays on, so the driver opens none
      // of its own.
      h_->statementTransaction = true;
      return;
    }
    if (d == Dialect::PostgreSql || d == Dialect::SqlServer) {
      const SQLULEN level = d == Dialect::PostgreSql ? SQL_TXN_REPEATABLE_READ : SQL_TXN_SERIALIZABLE;
      // The isolation has to be set while no transaction is open, hence before autocommit goes
      // off. A dialect of Other skips this and keeps the driver's own level.
      if (!SQL_SUCCEEDED(odbc.SQLSetConnectAttr(h_->dbc, SQL_ATTR_TXN_ISOLATION, reinterpret_cast<SQLPOINTER>(level), 0)))
        h_->fail("Cannot set the transaction's isolation", SQL_HANDLE_DBC, h_->dbc);
      h_->isolationSet = true;
    }
  }
  // No BEGIN is sent: with autocommit off, the driver starts the transaction at the next
  // statement.
  if (!SQL_SUCCEEDED(odbc.SQLSetConnectAttr(h_->dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0)))
    h_->fail("Cannot begin a transaction", SQL_HANDLE_DBC, h_->dbc);
}

void Connection::commit() { endTransaction(true); }

// Does nothing on a closed connection, whereas commit throws there: a lost commit must be noticed.
void Connection::rollback() {
  if (isOpen()) endTransaction(false);
}

void Connection::endTransaction(bool commit) {
  if (!isOpen()) throw DbError("The database connection is not open");
  const OdbcLibrary& odbc = h_->odbc;
  if (h_->statementTransaction) {
    h_->statementTransaction = false;
    execute(commit ? "COMMIT" : "ROLLBACK");
    return;
  }
  const SQLRETURN rc = odbc.SQLEndTran(SQL_HANDLE_DBC, h_->dbc, commit ? SQL_COMMIT : SQL_ROLLBACK);
  // Read before the attribute calls below, which would discard the records of SQLEndTran.
  const std::string diag = SQL_SUCCEEDED(rc) ? std::string() : Diagnostics(odbc, SQL_HANDLE_DBC, h_->dbc);
  odbc.SQLSetConnectAttr(h_->dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
  if (h_->isolationSet) {
    h_->isolationSet = false;
    // Sets READ COMMITTED whatever level was in force before begin, as that one is not recorded.
    // It must follow SQLEndTran, since the level cannot change inside a transaction.
    odbc.SQLSetConnectAttr(h_->dbc, SQL_ATTR_TXN_ISOLATION, reinterpret_cast<SQLPOINTER>(SQL_TXN_READ_COMMITTED), 0);
  }
  // Thrown last, so that autocommit and isolation are reset on failure too.
  if (!SQL_SUCCEEDED(rc))
    throw DbError(ScrubSecrets((commit ? "Cannot commit the transaction: " : "Cannot roll back the transaction: ") + diag,
                               h_->secrets));
}

DbResult Connection::query(std::string_view sql, const std::vector<DbParam>& params) {
  if (!isOpen()) throw DbError("The database connection is not open");
  const OdbcLibrary& odbc = h_->odbc;
  Statement stmt(odbc, h_->dbc);
  std::string text(sql);
  if (!SQL_SUCCEEDED(odbc.SQLPrepare(stmt.get(), reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS)))
    h_->fail("Cannot prepare the query", SQL_HANDLE_STMT, stmt.get());
  BoundParams bound;
  Bind(odbc, stmt.get(), params, bound);
  SQLRETURN rc = odbc.SQLExecute(stmt.get());
  DbResult none;
  // An update or delete that matched no row ends here with 0 changed rows, not as an error.
  if (rc == SQL_NO_DATA) {
    none.RowsAffected = 0;
    return none;
  }
  if (!SQL_SUCCEEDED(rc)) h_->fail("The query failed", SQL_HANDLE_STMT, stmt.get());
  DbResult result = ReadResult(odbc, stmt.get(), *h_);
  // A select without matches still has column names, so it keeps RowsAffected at -1; only a
  // statement without a result set gets a count.
  if (result.columns.empty()) {
    SQLLEN rows = -1;
    if (SQL_SUCCEEDED(odbc.SQLRowCount(stmt.get(), &rows))) result.RowsAffected = rows;
  }
  return result;
}

std::vector<std::vector<DbValue>> Connection::catalogRows(bool columns, std::string_view table) {
  if (!isOpen()) throw DbError("The database connection is not open");
  const OdbcLibrary& odbc = h_->odbc;
  Statement stmt(odbc, h_->dbc);
  SQLRETURN rc;
  if (columns) {
    // The name is a search pattern: its "_" and "%" stand for themselves.
    SQLCHAR escape[8] = {};
    SQLSMALLINT length = 0;
    // A backslash is assumed when the driver does not name its escape.
    if (!SQL_SUCCEEDED(odbc.SQLGetInfo(h_->dbc, SQL_SEARCH_PATTERN_ESCAPE, escape, sizeof(escape), &length)) ||
        !escape[0])
      escape[0] = '\\';
    const std::string esc(reinterpret_cast<char*>(escape));
    std::string pattern;
    // With a backslash as escape, "my_table" becomes "my\_table"; unescaped, it would match
    // "myXtable" as well. The escape character itself is escaped too.
    for (char c : table) {
      if (c == '_' || c == '%' || esc.find(c) == 0) pattern += esc;
      pattern += c;
    }
    rc = odbc.SQLColumns(stmt.get(), nullptr, 0, nullptr, 0, reinterpret_cast<SQLCHAR*>(pattern.data()), SQL_NTS,
                         nullptr, 0);
  } else {
    // Limits the list to ordinary tables, leaving out views and system tables. It is an array
    // because ODBC takes a writable pointer.
    SQLCHAR type[] = "TABLE";
    rc = odbc.SQLTables(stmt.get(), nullptr, 0, nullptr, 0, nullptr, 0, type, SQL_NTS);
  }
  if (!SQL_SUCCEEDED(rc)) h_->fail("Cannot read the database's catalogue", SQL_HANDLE_STMT, stmt.get());
  return ReadResult(odbc, stmt.get(), *h_).rows;
}

std::vector<std::string> Connection::tables() {
  std::vector<std::string> names;
  for (const auto& row : catalogRows(false, {})) {
    // The third column of SQLTables is the table name; a row without one is skipped.
    if (row.size() < 3 || !row[2]) continue;
    if (StartsWith(ToLower(*row[2]), "sqlite_")) continue;  // SQLite's own
    names.push_back(*row[2]);
  }
  return names;
}

std::vector<std::string> Connection::columns(std::string_view table) {
  // Drivers differ in the letter case they expect (psqlODBC finds a table
  // stored in lower case only by that name): ask by the listed name.
  std::string listed;
  // An exact match ends the search; otherwise the last name that differs only in letter case wins.
  // With "orders" and "Orders" listed, asking for "Orders" takes the second.
  for (const std::string& name : tables())
    if (ToLower(name) == ToLower(std::string(table))) {
      listed = name;
      if (name == table) break;
    }
  std::vector<std::string> names;
  if (listed.empty()) return names;
  // In SQLColumns rows, the third column is the table and the fourth the column name. Comparing
  // the table name again drops rows of other tables that a driver's looser pattern matching may
  // return.
  for (const auto& row : catalogRows(true, listed))
    if (row.size() >= 4 && row[2] && *row[2] == listed && row[3]) names.push_back(*row[3]);
  return names;
}

}  // namespace zorv::db
