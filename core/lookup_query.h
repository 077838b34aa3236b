// Database look-ups that fill placeholders: one statement on the look-up
// connection, values always bound as parameters. The ODBC layer behind it
// lives in platform/db.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/runtime.h"
#include "platform/db/odbc_connection.h"

namespace zorv {

struct LookupResult {
  std::vector<std::string> Columns;
  // One entry per row; an empty optional is a Null.
  std::vector<std::vector<std::optional<std::string>>> Rows;
};

// Runs `statement` with its "?" markers bound to `parameters` on the
// connection `connectionString`, which is opened again only when it differs
// from the one used last. nullopt on failure, with the message in `error`.
std::optional<LookupResult> RunLookupQuery(Runtime& rt, const std::string& connectionString,
                                           const std::string& statement, const std::vector<std::string>& parameters,
                                           std::string& error);

// The job's look-up connection, opened for `connectionString` (again only
// when it differs from the one used last). Throws db::DbError.
db::Connection& OpenLookupConnection(Runtime& rt, const std::string& connectionString);

// The column names of the form's lookup offered as variable names in the
// console's colour-table editor.
void ParseLookupQueryColumns(Runtime& rt, const std::string& formNumber);

}  // namespace zorv
