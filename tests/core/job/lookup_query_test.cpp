/*
 * Runs lookup queries against a real SQLite file through ODBC and reads column names out of a
 * configured query text. The first test covers binding, NULL results, errors and reuse of the
 * connection kept in the job. The second needs no database: it sets the query lines in a runtime
 * and checks the names and the colour row that come out.
 */
#include "core/job/lookup_query.h"

#include <gtest/gtest.h>

#include "peers/postgres_server.h"
#include "platform/db/connection_string.h"
#include "platform/db/odbc_connection.h"
#include "test_support.h"

namespace zorv {
namespace {

TEST(LookupQuery, BoundValuesAndOneConnectionPerJob) {
  test::UsePrivateOdbcConfig();
  test::TempFolder folder;
  const std::string database = folder.file("lookup.db");
  {
    // The setup connection lives in its own block, so it is gone before the lookup opens the file.
    // The empty DbParam stores a NULL.
    db::Connection setup;
    setup.open(db::OdbcConnectionString(database));
    setup.execute("CREATE TABLE customers (name TEXT, email TEXT)");
    setup.execute("INSERT INTO customers VALUES (?, ?)", {std::string("O'Brien"), std::string("ob@example.com")});
    setup.execute("INSERT INTO customers VALUES (?, ?)", {std::string("Smith"), db::DbParam{}});
  }
  Runtime rt;
  std::string error;
  // A value with a quote stays a value: it is bound, never part of the statement.
  auto rows = RunLookupQuery(rt.job, database, "SELECT email FROM customers WHERE name = ?", {"O'Brien"}, error);
  ASSERT_TRUE(rows) << error;
  ASSERT_EQ(rows->Rows.size(), 1u);
  EXPECT_EQ(rows->Rows[0][0], "ob@example.com");
  // Kept to prove below that the second query on the same database runs on the same connection
  // object.
  auto* first = rt.job.LookupConnection.get();
  rows = RunLookupQuery(rt.job, database, "SELECT email FROM customers WHERE name = ?", {"Smith"}, error);
  ASSERT_TRUE(rows) << error;
  EXPECT_FALSE(rows->Rows.at(0)[0].has_value());  // a NULL
  EXPECT_EQ(rt.job.LookupConnection.get(), first);

  // A failed statement gives no rows and fills error instead of throwing.
  EXPECT_FALSE(RunLookupQuery(rt.job, database, "SELECT nothing FROM nowhere", {}, error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace zorv

namespace zorv {
namespace {

TEST(ParseLookupQueryColumns, AliasesAndBareColumnsWithoutCommandColumns) {
  Runtime rt;
  // The query is split over two lines and parsed as one. An alias wins over its column and
  // brackets are dropped, while t.email and Attach1 do not appear in the result.
  rt.settings.setLines(S::varquery_Lines, {"select a.name as Customer, [City],", "t.email, Attach1, efn FROM t"});
  EXPECT_EQ(ParseLookupQueryColumns(rt, "01"), (std::vector<std::string>{"Customer", "City", "efn"}));
  // Form 07 puts two fixed columns in front of the same names. After both calls there is a single
  // colour row, for CardCode.
  EXPECT_EQ(ParseLookupQueryColumns(rt, "07"), (std::vector<std::string>{"CardCode", "Sendto Contact", "Customer",
                                                                          "City", "efn"}));
  ASSERT_EQ(rt.colours.Rows.size(), 1u);
  EXPECT_EQ(rt.colours.Rows[0].Name, "CardCode");
}

}  // namespace
}  // namespace zorv
