// The rows of the job's last database query (the query-to-XML step, the
// extra documents' query, the SQL step's preliminary query), with what ran
// last so that the same query on the same connection is not run again.
#pragma once

#include <string>
#include <vector>

namespace zorv {

struct QueryRecords {
  std::vector<std::string> Columns;            // lower case, in the query's order
  std::vector<std::vector<std::string>> Rows;  // a NULL is an empty text
};

struct QueryRecordState {
  QueryRecords Buffer;
  std::string LastQueryKey;  // the filled SQL's cache key
  std::string LastConnection;
};

}  // namespace zorv
