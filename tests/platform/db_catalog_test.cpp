// Table and column listings and the isolation of a transaction, on the
// embedded SQLite driver and a real PostgreSQL server on loopback.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "peers/postgres_server.h"
#include "platform/db/connection_string.h"
#include "platform/db/odbc_connection.h"
#include "test_support.h"

namespace zorv::db {
namespace {

class DatabaseCatalog : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    test::UsePrivateOdbcConfig();
    if (GetParam() == "sqlite") {
      connection_ = "Driver=SQLite3;Database=" + folder_.file("c.db") + ";";
    } else {
      std::string why;
      auto* server = test::SharedPostgres(why);
      ASSERT_NE(server, nullptr) << why;
      connection_ = server->OdbcConnectionString();
    }
    db_.open(connection_);
  }

  test::TempFolder folder_;
  std::string connection_;
  Connection db_;
};

TEST_P(DatabaseCatalog, ListsUserTablesOnly) {
  // An identity column makes SQLite keep sqlite_sequence, which is no user table.
  const bool sqlite = GetParam() == "sqlite";
  db_.execute(sqlite ? "create table trig_a (id integer primary key autoincrement, form int)"
                     : "create table trig_a (id serial primary key, form int)");
  db_.execute("insert into trig_a (form) values (1)");
  db_.execute("create table trigxa (id int, form int, extra int)");
  const std::vector<std::string> tables = db_.tables();
  EXPECT_NE(std::find(tables.begin(), tables.end(), "trig_a"), tables.end());
  EXPECT_NE(std::find(tables.begin(), tables.end(), "trigxa"), tables.end());
  for (const std::string& t : tables) EXPECT_NE(t.rfind("sqlite_", 0), 0u) << t;
}

TEST_P(DatabaseCatalog, ColumnsOfExactlyTheNamedTable) {
  db_.execute("create table trig_a (id int, form int)");
  db_.execute("create table trigxa (id int, form int, language varchar(2), company varchar(9))");
  // "_" would match any character as a pattern: trigxa's columns stay out.
  EXPECT_EQ(db_.columns("trig_a"), (std::vector<std::string>{"id", "form"}));
  // Named in another letter case than the database stores it.
  EXPECT_EQ(db_.columns("TRIGXA").size(), 4u);
  EXPECT_TRUE(db_.columns("nosuch").empty());
}

// A row inserted by another session after the first read is not touched by
// a later update of the same transaction.
TEST_P(DatabaseCatalog, TransactionUpdatesOnlyWhatItsFirstReadSaw) {
  db_.execute("create table batch (id int, printed int)");
  db_.execute("insert into batch values (1, 0)");
  db_.execute("insert into batch values (2, 0)");
  const bool sqlite = GetParam() == "sqlite";
  Connection other;
  other.open(connection_ + (sqlite ? "Timeout=200;" : ""));
  {
    Transaction t(db_, Isolation::FirstReadOnly);
    EXPECT_EQ(db_.query("select id from batch where printed = 0").rows.size(), 2u);
    if (sqlite) {
      // The immediate transaction keeps other writers out until it ends.
      EXPECT_THROW(other.execute("insert into batch values (3, 0)"), DbError);
    } else {
      other.execute("insert into batch values (3, 0)");
    }
    EXPECT_EQ(db_.execute("update batch set printed = 1 where printed = 0"), 2);
    t.commit();
  }
  if (sqlite) other.execute("insert into batch values (3, 0)");
  const DbResult left = db_.query("select id from batch where printed = 0");
  ASSERT_EQ(left.rows.size(), 1u);
  EXPECT_EQ(left.rows[0][0].value_or(""), "3");
}

INSTANTIATE_TEST_SUITE_P(Drivers, DatabaseCatalog, ::testing::Values("sqlite", "postgres"));

}  // namespace
}  // namespace zorv::db

namespace zorv::db {
namespace {

TEST(ConnectionFields, ReadAndWrittenBackWithoutShowingThePassword) {
  const ConnectionFields ado = ReadConnectionFields(
      "Provider=PostgreSQL;Data Source=127.0.0.1:5433;Initial Catalog=crm;User ID=u;Password=\"pg'secret;42\"");
  EXPECT_EQ(ado.Driver, "PostgreSQL Unicode");
  EXPECT_EQ(ado.Server, "127.0.0.1");
  EXPECT_EQ(ado.Database, "crm");
  EXPECT_EQ(ado.User, "u");
  EXPECT_EQ(ado.Password, "pg'secret;42");

  // The dialog leaves the password empty: the old one stays, and so does the port.
  const std::string original = "Driver={PostgreSQL Unicode};Server=h;Port=5433;Database=a;UID=u;PWD={x;y};";
  ConnectionFields edited = ReadConnectionFields(original);
  edited.Database = "b";
  edited.Password.clear();
  EXPECT_EQ(WriteConnectionFields(edited, original),
            "Driver=PostgreSQL Unicode;Server=h;Database=b;UID=u;PWD={x;y};Port=5433;");
  EXPECT_EQ(WriteConnectionFields(ConnectionFields{"SQLite3", "", "/h/crm.db", "", ""}, ""),
            "Driver=SQLite3;Database=/h/crm.db;");
}

}  // namespace
}  // namespace zorv::db
