// The ODBC layer against the embedded SQLite driver and a real PostgreSQL
// server on loopback.
#include <gtest/gtest.h>

#include <string>

#include "peers/postgres_server.h"
#include "platform/db/connection_string.h"
#include "platform/db/odbc_connection.h"
#include "test_support.h"

namespace zorv::db {
namespace {

struct TranslationCase {
  const char* input;
  const char* expected;
};

TEST(OdbcConnectionString, TranslatesAdoStrings) {
  const TranslationCase cases[] = {
      {"Provider=SQLOLEDB.1;Data Source=SRV1;Initial Catalog=DB1;User ID=sa;Password=p",
       "Driver=FreeTDS;Server=SRV1;Database=DB1;UID=sa;PWD=p;"},
      {"Provider=SQLOLEDB.1;Integrated Security=SSPI;Persist Security Info=False;Data Source=srv,1433",
       "Driver=FreeTDS;Trusted_Connection=Yes;Server=srv;Port=1433;"},
      {"Provider=SQLNCLI11;Data Source=(local)\\SQLEXPRESS;Initial Catalog=zorv",
       "Driver=FreeTDS;Server=(local)\\SQLEXPRESS;Database=zorv;"},
      {"Provider=PostgreSQL;Data Source=127.0.0.1:5433;Initial Catalog=d;User ID=u;Password=\"a;b\"",
       "Driver=PostgreSQL Unicode;Server=127.0.0.1;Port=5433;Database=d;UID=u;PWD={a;b};"},
      {"Provider=MSDASQL.1;Extended Properties=\"DSN=sales;UID=x\";Password=y", "DSN=sales;UID=x;PWD=y;"},
      {"Provider=SQLite;Data Source=/var/lib/zorv/settings.db", "Driver=SQLite3;Database=/var/lib/zorv/settings.db;"},
      {"Data Source=/tmp/a b.db", "Driver=SQLite3;Database=/tmp/a b.db;"},
      {"/srv/zorv/settings.db", "Driver=SQLite3;Database=/srv/zorv/settings.db;"},
      {"Driver={PostgreSQL Unicode};Server=h;Pwd={x;y};", "Driver={PostgreSQL Unicode};Server=h;Pwd={x;y};"},
      {"DSN=lookup;UID=a", "DSN=lookup;UID=a"},
  };
  for (const auto& c : cases) EXPECT_EQ(OdbcConnectionString(c.input), c.expected) << c.input;
}

TEST(OdbcConnectionString, RefusesProvidersWithoutDriver) {
  EXPECT_THROW(OdbcConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=c:\\a.mdb"), DbError);
}

TEST(OdbcConnectionString, FindsEverySecret) {
  auto secrets = ConnectionSecrets("Provider=MSDASQL;Extended Properties=\"DSN=a;PWD=inner\";Password='o''k'");
  ASSERT_EQ(secrets.size(), 2u);
  EXPECT_EQ(secrets[0], "inner");
  EXPECT_EQ(secrets[1], "o'k");
  EXPECT_EQ(ScrubSecrets("login o'k or inner failed", secrets), "login *** or *** failed");
}

// The same checks on each database the system runs on.
class DatabaseRoundTrip : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    test::UsePrivateOdbcConfig();
    if (GetParam() == "sqlite") {
      connection_ = "Driver=SQLite3;Database=" + folder_.file("t.db") + ";";
    } else {
      std::string why;
      auto* server = test::SharedPostgres(why);
      ASSERT_NE(server, nullptr) << why;
      connection_ = server->OdbcConnectionString();
    }
    db_.open(connection_);
    db_.execute("drop table if exists zorvcheck");
    db_.execute("create table zorvcheck (name varchar(80), body text, n integer)");
  }

  test::TempFolder folder_;
  std::string connection_;
  Connection db_;
};

TEST_P(DatabaseRoundTrip, BoundValuesArriveVerbatim) {
  const std::string tricky = "O'Brien \"&\" ; drop table zorvcheck; -- Müller €";
  const std::string longText(10000, 'x');
  EXPECT_EQ(db_.execute("insert into zorvcheck (name, body, n) values (?, ?, ?)", {tricky, longText, 7LL}), 1);
  EXPECT_EQ(db_.execute("insert into zorvcheck (name, body, n) values (?, ?, ?)", {std::string(), DbParam{}, 8LL}), 1);

  DbResult r = db_.query("select body, n from zorvcheck where name = ?", {tricky});
  ASSERT_EQ(r.rows.size(), 1u);
  EXPECT_EQ(r.rows[0][0].value_or("NULL"), longText);
  EXPECT_EQ(r.rows[0][1].value_or("NULL"), "7");

  r = db_.query("select name, body from zorvcheck where n = ?", {8LL});
  ASSERT_EQ(r.rows.size(), 1u);
  EXPECT_EQ(r.rows[0][0].value_or("NULL"), "");
  EXPECT_FALSE(r.rows[0][1].has_value());
}

TEST_P(DatabaseRoundTrip, UpdateReportsChangedRows) {
  EXPECT_EQ(db_.execute("update zorvcheck set body = ? where name = ?", {std::string("b"), std::string("none")}), 0);
  db_.execute("insert into zorvcheck (name) values (?)", {std::string("a")});
  EXPECT_EQ(db_.execute("update zorvcheck set body = ? where name = ?", {std::string("b"), std::string("a")}), 1);
}

TEST_P(DatabaseRoundTrip, FailuresCarryTheDriverMessage) {
  try {
    db_.query("select zcol from no_such_table");
    FAIL() << "no error";
  } catch (const DbError& e) {
    EXPECT_NE(std::string(e.what()).find("no_such_table"), std::string::npos) << e.what();
  }
}

INSTANTIATE_TEST_SUITE_P(Drivers, DatabaseRoundTrip, ::testing::Values("sqlite", "postgres"));

TEST(DatabaseLogin, WrongPasswordNeverAppearsInTheMessage) {
  std::string why;
  auto* server = test::SharedPostgres(why);
  ASSERT_NE(server, nullptr) << why;
  Connection db;
  const std::string wrong = "Wr0ng-Secret!";
  try {
    db.open(server->OdbcConnectionString(wrong));
    FAIL() << "logged in with a wrong password";
  } catch (const DbError& e) {
    EXPECT_EQ(std::string(e.what()).find(wrong), std::string::npos) << e.what();
  }
  EXPECT_FALSE(db.isOpen());
  db.open(OdbcConnectionString(server->AdoConnectionString()));
  EXPECT_EQ(db.dialect(), Dialect::PostgreSql);
}

TEST(DatabaseLogin, UnreachableServerFailsQuickly) {
  test::UsePrivateOdbcConfig();
  Connection db;
  // A port nothing listens on: refused at once.
  EXPECT_THROW(db.open("Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=1;Database=x;Uid=u;Pwd=p;", 5), DbError);
}

}  // namespace
}  // namespace zorv::db
