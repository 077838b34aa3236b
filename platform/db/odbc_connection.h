// A thin RAII layer over unixODBC: connect with a connection string, run
// statements whose values are always bound parameters, read rows as text.
// Every database the system talks to goes through here.
#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zorv::db {

// The driver's diagnostics; never holds the connection string or a password.
struct DbError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Bytes bound as a binary value (a document in a blob column).
struct DbBytes {
  std::string data;
};

// A bound value: NULL, text (UTF-8), whole number, floating-point number or
// bytes.
using DbParam = std::variant<std::monostate, std::string, long long, double, DbBytes>;
// A column value read back: text (the bytes themselves for a binary column),
// or nullopt for NULL.
using DbValue = std::optional<std::string>;

struct DbResult {
  // Empty when the statement returned no result set (an insert, an update).
  std::vector<std::string> columns;
  std::vector<std::vector<DbValue>> rows;
  // Without a result set: the rows the statement changed (-1 when the
  // driver cannot tell).
  long long RowsAffected = -1;
};

// The database kinds whose SQL differs.
enum class Dialect { SqlServer, PostgreSql, Sqlite, Other };

// How much of other sessions' work a transaction sees.
enum class Isolation {
  Default,
  // Every statement sees only what the first one saw, and rows it read are
  // not changed under it: REPEATABLE READ on PostgreSQL, SERIALIZABLE on
  // SQL Server, an immediate (write-locked) transaction on SQLite.
  FirstReadOnly,
};

struct OdbcLibrary;

class Connection {
 public:
  Connection();
  // With a given libodbc (nullptr: none could be loaded, and open throws).
  explicit Connection(const OdbcLibrary* odbc);
  ~Connection();
  Connection(Connection&&) noexcept;
  Connection& operator=(Connection&&) noexcept;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Opens with an ODBC connection string (see OdbcConnectionString for ADO
  // strings). Gives up after `timeoutSeconds` when the server does not answer.
  void open(const std::string& odbcConnectionString, int timeoutSeconds = 15);
  void close();
  bool isOpen() const;

  // The server's product, from the driver.
  std::string dbmsName();
  Dialect dialect();

  // Runs one statement; "?" marks stand for `params`, in order. Returns the
  // number of rows it changed (0 when none, -1 when the driver cannot tell).
  long long execute(std::string_view sql, const std::vector<DbParam>& params = {});
  // Runs a query and returns all its rows.
  DbResult query(std::string_view sql, const std::vector<DbParam>& params = {});

  // The user tables of the database (the driver's own, such as SQLite's
  // sqlite_sequence, left out), as the driver lists them.
  std::vector<std::string> tables();
  // The column names of the table named `table` (letter case ignored: the
  // listed table it names), in their order; empty when there is no such table.
  std::vector<std::string> columns(std::string_view table);

  // Statements between begin and commit take effect together or not at all.
  void begin(Isolation isolation = Isolation::Default);
  void commit();
  void rollback();

 private:
  void endTransaction(bool commit);
  std::vector<std::vector<DbValue>> catalogRows(bool columns, std::string_view table);
  struct Handles;
  const OdbcLibrary* odbc_;
  std::unique_ptr<Handles> h_;
};

// Begins a transaction that is rolled back unless committed.
class Transaction {
 public:
  explicit Transaction(Connection& c, Isolation isolation = Isolation::Default) : c_(c) { c_.begin(isolation); }
  ~Transaction() {
    if (open_) {
      try {
        c_.rollback();
      } catch (...) {
        // The connection is gone; the server drops the transaction with it.
      }
    }
  }
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  void commit() {
    c_.commit();
    open_ = false;
  }

 private:
  Connection& c_;
  bool open_ = true;
};

}  // namespace zorv::db
