#include "core/job/lookup_query.h"

#include <chrono>

#include "common/text/text_helpers.h"
#include "core/log/job_log.h"
#include "platform/db/connection_string.h"
#include "platform/db/odbc_connection.h"

namespace zorv {

struct LookupConnectionCache {
  std::string ConnectionString;
  db::Connection Connection;
};

bool JobConnectionOpenFor(const JobState& job, const std::string& connectionString) {
  const auto& cache = job.LookupConnection;
  return cache && cache->ConnectionString == connectionString && cache->Connection.isOpen();
}

db::Connection& JobConnection(JobState& job, const std::string& connectionString) {
  auto& cache = job.LookupConnection;
  if (JobConnectionOpenFor(job, connectionString)) return cache->Connection;
  cache.reset();
  auto fresh = std::make_shared<LookupConnectionCache>();
  fresh->Connection.open(db::OdbcConnectionString(connectionString));
  fresh->ConnectionString = connectionString;
  cache = std::move(fresh);
  return cache->Connection;
}

db::DbResult RunJobStatement(JobState& job, const std::string& connectionString, const FilledSql& sql) {
  return JobConnection(job, connectionString).query(sql.Statement, sql.Parameters);
}

std::optional<LookupResult> RunLookupQuery(JobState& job, const std::string& connectionString,
                                           const std::string& statement, const std::vector<std::string>& parameters,
                                           std::string& error) {
  try {
    std::vector<db::DbParam> bound(parameters.begin(), parameters.end());
    db::DbResult rows = JobConnection(job, connectionString).query(statement, bound);
    LookupResult result;
    result.Columns = std::move(rows.columns);
    result.Rows = std::move(rows.rows);
    return result;
  } catch (const std::exception& e) {
    job.LookupConnection.reset();
    error = e.what();
    return std::nullopt;
  }
}

void WriteDatabaseError(const Process& rt, const JobState& job, const std::string& message, const std::string& connectionText,
                        const std::string& statement, const std::string& queryLabel, const std::string& pages) {
  const std::string database = MaskConnectionText(CrLfToSpace(connectionText));
  const std::string query = CrLfToSpace(statement);
  const std::string error = MaskConnectionText(message);
  WriteLog(rt, "- Database " + database, LogNormal);
  WriteLog(rt, "- Query (" + queryLabel + ") " + query, LogNormal);
  WriteLog(rt, "- SQL error " + error + "\"", LogNormal);
  const JobIdentity& id = job.identity;
  WriteLog(rt,
           JobLogRecord({std::to_string(RecordError), SystemDateTimeText(std::chrono::system_clock::now()),
                         id.UserName, job.CurrentForm + "/" + job.CurrentLanguage,
                         "Error: " + error + "<BR>Database: " + database + "<BR>Query: " + query, pages,
                         id.DocumentName, id.JobPort, "Failed", id.MachineName, ""}),
           LogRecord);
}

std::vector<std::string> ParseLookupQueryColumns(Process& rt, const std::string& formNumber) {
  ColorTable& t = rt.colours;
  std::vector<std::string> pick;
  const long long form = ToIntDef(Trim(formNumber), 0);
  auto addRow = [&t](const char* name) {
    ColorRow row;
    row.Name = name;
    t.Rows.push_back(row);
  };
  if ((form >= 2 && form <= 6) || form == 10) {
    addRow("CardCode");
    addRow("DocNum");
    pick = {"CardCode", "DocNum", "Sendto Contact"};
  } else if ((form >= 7 && form <= 9) || form == 11) {
    addRow("CardCode");
    pick = {"CardCode", "Sendto Contact"};
  }
  std::string query;
  for (const std::string& line : rt.settings.lines(S::varquery_Lines)) query += line + " ";
  if (!Trim(query).empty()) {
    for (std::string_view word : {" FROM ", " AS ", " SELECT "}) ReplaceAllIgnoreCase(query, word, ToLower(word));
    std::size_t at = query.find(" from ");
    if (at != std::string::npos) query.erase(at);
    at = query.find(" select ");
    if (at != std::string::npos) query.erase(at);
    while (!query.empty()) {
      std::string item = SplitFirst(query, ",");
      at = item.find(" as ");
      if (at != std::string::npos) item = Trim(item.substr(at + 4));
      ReplaceAllExact(item, "[", "");
      ReplaceAllExact(item, "]", "");
      at = item.find('.');
      if (at != std::string::npos) item.erase(0, at + 1);
      ReplaceAllIgnoreCase(item, "SELECT ", "");
      item = Trim(item);
      const std::string upper = ToUpper(item);
      auto numbered = [&upper](std::string_view base) {
        return upper == base || (upper.size() == base.size() + 1 && upper.rfind(base, 0) == 0 && upper.back() >= '1' &&
                                 upper.back() <= '9');
      };
      const bool command = upper == "FAX" || upper == "EMAIL" || upper == "VOICE" || upper == "SMS" ||
                           upper == "LANGUAGE" || upper == "DELIVERY" || numbered("EXTRA") || numbered("ATTACH") ||
                           numbered("ATTACHBLOB") || numbered("APPEND") || numbered("APPENDBLOB");
      if (!command && !item.empty()) pick.push_back(item);
    }
  }
  t.VariablePickList = pick;
  return pick;
}

}  // namespace zorv
