#include "core/lookup_query.h"

#include "platform/db/connection_string.h"
#include "platform/db/odbc_connection.h"

namespace zorv {

struct LookupConnectionCache {
  std::string ConnectionString;
  db::Connection Connection;
};

db::Connection& OpenLookupConnection(Runtime& rt, const std::string& connectionString) {
  auto& cache = rt.job.LookupConnection;
  // One connection per job, opened again only for another connection string.
  if (!cache || cache->ConnectionString != connectionString || !cache->Connection.isOpen()) {
    cache = std::make_shared<LookupConnectionCache>();
    cache->Connection.open(db::OdbcConnectionString(connectionString));
    cache->ConnectionString = connectionString;
  }
  return cache->Connection;
}

std::optional<LookupResult> RunLookupQuery(Runtime& rt, const std::string& connectionString,
                                           const std::string& statement, const std::vector<std::string>& parameters,
                                           std::string& error) {
  try {
    db::Connection& connection = OpenLookupConnection(rt, connectionString);
    std::vector<db::DbParam> bound(parameters.begin(), parameters.end());
    db::DbResult rows = connection.query(statement, bound);
    LookupResult result;
    result.Columns = std::move(rows.columns);
    result.Rows = std::move(rows.rows);
    return result;
  } catch (const std::exception& e) {
    rt.job.LookupConnection.reset();
    error = e.what();
    return std::nullopt;
  }
}

// Built with the per-page lookups; until then no column is offered.
void ParseLookupQueryColumns(Runtime&, const std::string&) {}

}  // namespace zorv
