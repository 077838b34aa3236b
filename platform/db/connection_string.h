// Connection strings as administrators write them (ADO style, as on the
// Windows installations: "Provider=SQLOLEDB.1;Data Source=srv;Initial
// Catalog=db;User ID=u;Password=p") turned into ODBC strings for unixODBC.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zorv::db {

// ODBC driver names as registered in odbcinst.ini by Debian's packages.
inline constexpr std::string_view kSqliteDriver = "SQLite3";
inline constexpr std::string_view kPostgresDriver = "PostgreSQL Unicode";
inline constexpr std::string_view kSqlServerDriver = "FreeTDS";

using ConnectionPairs = std::vector<std::pair<std::string, std::string>>;

// "key=value;..." pairs; values may be quoted with " or ' (a doubled quote
// inside stands for itself) or, ODBC style, enclosed in braces.
ConnectionPairs ParseConnectionString(std::string_view text);

// The ODBC form of an ADO or ODBC connection string:
// - with a Driver, DSN or FileDSN key and no Provider: unchanged (ODBC already);
// - Provider SQLOLEDB, SQLNCLI or MSOLEDBSQL: SQL Server through FreeTDS
//   ("srv,1433" becomes Server and Port);
// - Provider PostgreSQL or PGNP: psqlODBC;
// - Provider MSDASQL: its ODBC keys (Extended Properties, DSN, ...);
// - Provider SQLite, or no provider with a Data Source, or a bare file path:
//   the embedded SQLite database file.
// Throws DbError for a provider that has no driver here.
std::string OdbcConnectionString(std::string_view adoOrOdbc);

// The secrets (passwords) a connection string carries, so that messages can
// be scrubbed of them.
std::vector<std::string> ConnectionSecrets(std::string_view connectionString);

// What the connection dialog shows of a connection string.
struct ConnectionFields {
  std::string Driver;
  std::string Server;
  std::string Database;
  std::string User;
  std::string Password;
};

// The fields of an ADO or ODBC connection string (read in its ODBC form).
ConnectionFields ReadConnectionFields(std::string_view connectionString);

// The ODBC connection string of the fields; the other keys of `original`
// (Port, options) stay. An empty password keeps the original's, so that a
// dialog need never show it.
std::string WriteConnectionFields(const ConnectionFields& fields, std::string_view original);

// The text with every secret replaced by "***".
std::string ScrubSecrets(std::string text, const std::vector<std::string>& secrets);

}  // namespace zorv::db

namespace zorv {

// A connection text with its secrets (passwords) masked, for logs, rows
// and the windows that show one.
std::string MaskConnectionText(std::string_view connectionText);

}  // namespace zorv
