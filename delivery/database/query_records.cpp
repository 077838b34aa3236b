/*
 * Runs a job's queries and keeps the rows in the job's own state, from which later steps read them
 * as plain text. A script or statement is first filled with the job's values, then run, and its
 * rows are reshaped while they are copied: column names in lower case, NULL as empty text, one
 * column renumbered. The key of the filled SQL and the connection text are remembered beside the
 * rows, so an identical request does not run again. Each job holds one buffer, and a different
 * query replaces its rows.
 */
#include "delivery/database/query_records.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "common/text/text_helpers.h"
#include "common/files/whole_file.h"
#include "core/log/job_log.h"
#include "core/job/lookup_query.h"
#include "core/path_map.h"
#include "core/job/variable_engine.h"

namespace zorv {
namespace {

// Compares letters exactly; the column names passed in were put in lower case beforehand.
bool StartsWithAny(const std::string& name, std::initializer_list<std::string_view> prefixes) {
  for (std::string_view p : prefixes)
    if (name.rfind(p, 0) == 0) return true;
  return false;
}

// CompareText: ASCII letters compared without their case.
int CompareTextIgnoreCase(const std::string& a, const std::string& b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const int x = std::tolower(static_cast<unsigned char>(a[i])), y = std::tolower(static_cast<unsigned char>(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  // When one text is the start of the other, the shorter one comes first: "ab" before "abc".
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// A binary search over the values in the order they came (not sorted), as
// the numbering has always worked: values that arrive in ascending order
// are numbered 1, 2, 3 by first appearance.
std::optional<std::size_t> FindSeen(const std::vector<std::string>& seen, const std::string& value) {
  // Signed, because an empty list starts with high at -1 and the loop must then not run.
  long low = 0, high = static_cast<long>(seen.size()) - 1;
  std::optional<std::size_t> found;
  while (low <= high) {
    const long mid = (low + high) / 2;
    const int c = CompareTextIgnoreCase(seen[static_cast<std::size_t>(mid)], value);
    if (c < 0) {
      low = mid + 1;
    } else {
      high = mid - 1;
      if (c == 0) {
        found = static_cast<std::size_t>(mid);
        // With high already at mid - 1, this ends the loop at the first match.
        low = mid;
      }
    }
  }
  return found;
}

}  // namespace

// "%params" gains its closing sign, "%params%" stays as it is, and "%params;" becomes "%params%;".
// The search ignores case and resumes after the seven characters just matched, so it moves forward
// through the text.
std::string CloseParamsPlaceholders(std::string text) {
  std::size_t at = 0;
  while ((at = FindIgnoreCase(text, "%params", at)) != std::string::npos) {
    at += 7;
    if (at >= text.size() || text[at] != '%') text.insert(at, "%");
  }
  return text;
}

int AutoLineNumber(std::vector<std::string>& seen, const std::string& value) {
  auto at = FindSeen(seen, value);
  if (!at) {
    seen.push_back(value);
    at = FindSeen(seen, value);
    // The search can miss a value just added when the list is not ascending. After "20", the value
    // "10" is not found at position 2, so the last position is taken and the number is still 2.
    if (!at) at = seen.size() - 1;
  }
  return static_cast<int>(*at) + 1;
}

bool FillQueryRecordBuffer(const Process& rt, JobState& job, const FilledSql& sql, const std::string& connection,
                           QueryRowRules rules, int logCode) {
  QueryRecordState& st = job.queryRecords;
  // Both parts must match: the same SQL on another database has to run again.
  if (sql.Key == st.LastQueryKey && connection == st.LastConnection) return true;
  JobConnection(job, connection);
  st.LastQueryKey = sql.Key;
  st.LastConnection = connection;
  // Emptied before the run, so that rows of the previous query cannot be taken for this one's if
  // the statement fails.
  st.Buffer = {};
  const db::DbResult result = RunJobStatement(job, connection, sql);
  // No columns means no result set at all. A SELECT that finds nothing still has columns; it
  // passes here and leaves a buffer without rows.
  if (result.columns.empty()) {
    WriteLog(rt, "- Query does not return a result set", logCode);
    WriteLog(rt, "- Database " + MaskConnectionText(CrLfToSpace(connection)), logCode);
    WriteLog(rt, "- Query " + CrLfToSpace(sql.Display), logCode);
    return false;
  }
  QueryRecords& buffer = st.Buffer;
  for (const std::string& c : result.columns) buffer.Columns.push_back(ToLower(c));
  const std::string numbered =
      rules == QueryRowRules::XmlDocument ? "body_lineitems_lineitem_linenumber" : "autolinenumber";
  // Belongs to this one fill, so the numbering starts again at 1 with each query.
  std::vector<std::string> seen;
  const std::size_t rows = result.rows.size();
  for (std::size_t r = 0; r < rows; ++r) {
    std::vector<std::string> row;
    for (std::size_t c = 0; c < buffer.Columns.size(); ++c) {
      const std::string& name = buffer.Columns[c];
      std::string value = c < result.rows[r].size() ? result.rows[r][c].value_or("") : std::string();
      if (name == numbered) value = std::to_string(AutoLineNumber(seen, value));
      if (rules == QueryRowRules::ExtraDocument) {
        // With three rows, footer columns are cleared in the first two and header columns in the
        // last two. A single row keeps both.
        if (rows > 1 && r + 1 < rows && StartsWithAny(name, {"f_", "footer_"})) value.clear();
        if (r > 0 && StartsWithAny(name, {"h_", "header_"})) value.clear();
      }
      row.push_back(std::move(value));
    }
    buffer.Rows.push_back(std::move(row));
  }
  return true;
}

const QueryRecords& QueryRecordBuffer(const Process& rt, const JobState& job) { return job.queryRecords.Buffer; }

std::string DeliveryConnectionText(const Process& rt, JobState& job) {
  static const SqlValues kNone;
  return FillConnectionText(rt.settings.text(S::ConnectionString_Text),
                            JobSqlResolver(rt, job, job.identity.JobOwnerLower, kNone));
}

bool RunExtraDocumentQuery(const Process& rt, JobState& job, const std::string& sqlFile) {
  const auto script = ReadWholeFile(LocalPath(rt, sqlFile));
  if (!script) return false;
  // A blank script counts as success and leaves the buffer of the last query untouched.
  if (IsBlank(*script)) return true;
  // Set before the try block so that the error report has a connection and a statement to show
  // even when filling them is what failed.
  std::string connection = rt.settings.text(S::ConnectionString_Text);
  std::string shown = *script;
  try {
    connection = DeliveryConnectionText(rt, job);
    const SqlValues none;
    const FilledSql sql = FillSql(*script, JobSqlResolver(rt, job, job.identity.JobOwnerLower, none));
    shown = sql.Display;
    // The result is not looked at: a statement without a result set is logged there and still
    // counts as success here.
    FillQueryRecordBuffer(rt, job, sql, connection, QueryRowRules::ExtraDocument, LogDebug1);
    return true;
  } catch (const std::exception& e) {
    WriteDatabaseError(rt, job, e.what(), connection, shown, "2", "-");
    return false;
  }
}

}  // namespace zorv
