// Database look-ups that fill placeholders: one statement on the look-up
// connection, values always bound as parameters. The ODBC layer behind it
// lives in platform/db.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/runtime.h"
#include "core/job/sql_filler.h"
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
std::optional<LookupResult> RunLookupQuery(JobState& job, const std::string& connectionString,
                                           const std::string& statement, const std::vector<std::string>& parameters,
                                           std::string& error);

// The job's one database connection, for `connectionString` (ADO or ODBC
// form): the open one while the text stays the same, else connected anew
// (the old one closed first). Throws db::DbError.
db::Connection& JobConnection(JobState& job, const std::string& connectionString);
// The job's connection is open for exactly this text.
bool JobConnectionOpenFor(const JobState& job, const std::string& connectionString);
// Runs a filled statement on the job's connection (see JobConnection).
db::DbResult RunJobStatement(JobState& job, const std::string& connectionString, const FilledSql& sql);

// A failed database step: three lines at level 2 ("- Database ", "- Query
// (<label>) ", "- SQL error ") and the job's row 84 naming the connection
// (its password masked) and the statement.
void WriteDatabaseError(const Process& rt, const JobState& job, const std::string& message, const std::string& connectionText,
                        const std::string& statement, const std::string& queryLabel, const std::string& pages);

// The column names of the form's lookup offered as variable names in the
// console's colour-table editor (kept in the colour table's pick list); the
// ERP forms' key variables are added to the table first.
std::vector<std::string> ParseLookupQueryColumns(Process& rt, const std::string& formNumber);

}  // namespace zorv
