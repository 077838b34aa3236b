// Queries whose rows feed documents: the job's QueryRecordBuffer, filled by
// the query-to-XML step, the extra documents' query and the SQL step's
// preliminary query, and read by the XML templates and the labels.
#pragma once

#include <string>
#include <string_view>

#include "core/job/query_records.h"
#include "core/runtime.h"
#include "core/job/sql_filler.h"

namespace zorv {

// How the rows are shaped while they are read.
enum class QueryRowRules {
  XmlDocument,    // "body_lineitems_lineitem_linenumber" renumbered
  ExtraDocument,  // "autolinenumber" renumbered; header columns kept in the
                  // first row only, footer columns in the last only
};

// Runs `sql` on `connection` into the buffer, unless the same filled SQL ran
// on the same connection last (the buffer then stays as it is). False when
// the statement returned no result set (three lines logged at `logCode`).
// Database errors raise.
bool FillQueryRecordBuffer(const Process& rt, JobState& job, const FilledSql& sql, const std::string& connection,
                           QueryRowRules rules, int logCode);

// The rows of the job's last query.
const QueryRecords& QueryRecordBuffer(const Process& rt, const JobState& job);

// The extra documents' query of `sqlFile`: false for a missing file or a
// database error (logged, with the job's row 84); a blank file does nothing.
bool RunExtraDocumentQuery(const Process& rt, JobState& job, const std::string& sqlFile);

// The connection text of the delivery steps: ConnectionString with its
// placeholders filled for the job's owner.
std::string DeliveryConnectionText(const Process& rt, JobState& job);

// "%params" without its closing "%" read as "%params%".
std::string CloseParamsPlaceholders(std::string text);

// The position (from 1) of `value` among the values seen so far in a
// renumbered column; a new value is added first.
int AutoLineNumber(std::vector<std::string>& seen, const std::string& value);

}  // namespace zorv
