/*
 * Turns SQL text with percent placeholders into a statement with bound parameters, plus a display
 * text for logs and a key that tells fillings apart. A resolver supplies the value for a token;
 * the tests use a fixed table or the values of a job. The pure text rules come first, then
 * connection strings, and at the end the filled statements run on SQLite and PostgreSQL to show
 * that drivers accept text-bound numbers and raw bytes.
 */
#include "core/job/sql_filler.h"

#include <gtest/gtest.h>

#include <map>

#include "core/core_fixture.h"
#include "peers/postgres_server.h"
#include "platform/db/connection_string.h"
#include "test_support.h"

namespace zorv {
namespace {

// The map is captured by copy, so the resolver stays valid after the caller's temporary is gone.
// Tokens must match in full, with percent signs and modifier. An empty optional means "no value"
// and leaves the text as it stands.
SqlResolver Table(const std::map<std::string, SqlValue>& values) {
  return [values](std::string_view token) -> std::optional<SqlValue> {
    auto it = values.find(std::string(token));
    if (it == values.end()) return std::nullopt;
    return it->second;
  };
}

struct FillCase {
  std::string Sql;
  std::string Statement;
  std::vector<std::string> Bound;  // "#" + bytes for a bytes value
  std::string Display;
};

class FillSqlCase : public ::testing::TestWithParam<FillCase> {};

// Checks the three outputs together: the statement sent, the values bound to its question marks in
// order, and the display text.
TEST_P(FillSqlCase, BindsOrQuotesEveryValue) {
  const FillCase& c = GetParam();
  // The byte string is given its length of 6 because it holds a zero byte, which would otherwise
  // end it. The key with (2,4) is a token of its own: characters 2 to 4 of O'Brien are 'Br.
  const auto resolve = Table({{"%x%", {"O'Brien", false}},
                              {"%n%", {"42", false}},
                              {"%xpdf%", {std::string("%PDF\0\x01", 6), true}},
                              {"%x%(2,4)", {"'Br", false}}});
  const FilledSql f = FillSql(c.Sql, resolve);
  EXPECT_EQ(f.Statement, c.Statement) << c.Sql;
  // Bytes get a leading "#" so that a value bound as text by mistake would not compare equal. A
  // parameter of another kind adds nothing and shows up as a missing entry.
  std::vector<std::string> bound;
  for (const auto& p : f.Parameters) {
    if (const auto* t = std::get_if<std::string>(&p)) bound.push_back(*t);
    if (const auto* b = std::get_if<db::DbBytes>(&p)) bound.push_back("#" + b->data);
  }
  EXPECT_EQ(bound, c.Bound) << c.Sql;
  EXPECT_EQ(f.Display, c.Display) << c.Sql;
}

INSTANTIATE_TEST_SUITE_P(
    Placeholders, FillSqlCase,
    ::testing::Values(
        // A whole quoted literal and a bare placeholder become bound text.
        FillCase{"select a from t where b = '%x%'", "select a from t where b = ?", {"O'Brien"},
                 "select a from t where b = 'O''Brien'"},
        FillCase{"select a from t where id = %n%", "select a from t where id = ?", {"42"},
                 "select a from t where id = '42'"},
        // Inside a longer literal the value is text of it, quotes doubled.
        FillCase{"select 'Dear %x%!' as s", "select 'Dear O''Brien!' as s", {}, "select 'Dear O''Brien!' as s"},
        FillCase{"select \"%x% col\" from t", "select \"O'Brien col\" from t", {}, "select \"O'Brien col\" from t"},
        // Bytes are bound as bytes; logs show the placeholder, not the bytes.
        FillCase{"insert into d values (%xpdf%, '%xpdf%')", "insert into d values (?, ?)",
                 {"#" + std::string("%PDF\0\x01", 6), "#" + std::string("%PDF\0\x01", 6)},
                 "insert into d values (%xpdf%, %xpdf%)"},
        FillCase{"select 'a%xpdf%'", "select 'a0x25504446000" "1'", {}, "select 'a0x25504446000" "1'"},
        // A part of the value, by the modifier behind the placeholder.
        FillCase{"select '%x%(2,4)'", "select ?", {"'Br"}, "select '''Br'"},
        // No value: the text stays (LIKE patterns, the modulo operator,
        // comments whose quotes open no literal).
        FillCase{"select a from t where b like '%abc%' and c like '%%x%%'",
                 "select a from t where b like '%abc%' and c like '%O''Brien%'", {},
                 "select a from t where b like '%abc%' and c like '%O''Brien%'"},
        FillCase{"select 7 % 3 -- it's %n%\nfrom t where id = %n%", "select 7 % 3 -- it's %n%\nfrom t where id = ?",
                 {"42"}, "select 7 % 3 -- it's %n%\nfrom t where id = '42'"},
        FillCase{"select 'it''s %x%' /* '%n%' */", "select 'it''s O''Brien' /* '%n%' */", {},
                 "select 'it''s O''Brien' /* '%n%' */"}));

// Bytes appear in Display as their placeholder, so two different files look the same there. Code
// that has to tell two fillings apart must compare Key.
TEST(FillSql, SameTextDifferentBytesAreDifferentKeys) {
  const auto a = FillSql("insert into d values (%xpdf%)", Table({{"%xpdf%", {"one", true}}}));
  const auto b = FillSql("insert into d values (%xpdf%)", Table({{"%xpdf%", {"two", true}}}));
  EXPECT_EQ(a.Display, b.Display);
  EXPECT_NE(a.Key, b.Key);
}

// A connection string has no bound parameters, so a value with a semicolon, an equals sign or a
// brace is refused with an exception rather than inserted.
TEST(FillConnectionText, ValuesCannotAddConnectionKeys) {
  const std::string text = "Driver=SQLite3;Database=/srv/%db%.db";
  EXPECT_EQ(FillConnectionText(text, Table({{"%db%", {"crm", false}}})), "Driver=SQLite3;Database=/srv/crm.db");
  for (const char* hostile : {"x;Driver=Other", "a=b", "{x}", "}"})
    EXPECT_THROW(FillConnectionText(text, Table({{"%db%", {hostile, false}}})), std::runtime_error) << hostile;
}

TEST(MaskConnectionText, PasswordsAreMasked) {
  EXPECT_EQ(MaskConnectionText("Driver=SQLite3;Database=x.db;PWD=s3cret"), "Driver=SQLite3;Database=x.db;PWD=***");
}

using JobSqlValues = test::CoreTest;

// The values of the job reach the statement through the filler as well.
TEST_F(JobSqlValues, KnownValuesThenJobVariablesThenLaterValues) {
  // Two sources offer jobname: the job and a later value. The job's must win. The quote in it also
  // shows that a bound value is passed on undoubled.
  rt.job.identity.DocumentName = "O'Brien's letter";
  SqlValues values;
  values.Set("invoice", "INV-1");
  values.SetAfter("jobname", "not this");
  values.SetAfter("column", "later");
  // Values given with Set come before the job's own, those given with SetAfter fill in where the
  // job has none, and a token known to nobody keeps its text and its quotes.
  const FilledSql f = FillSql("select '%invoice%', %jobname%, '%column%', '%unknown%'",
                              JobSqlResolver(rt, rt.job, "anna", values));
  EXPECT_EQ(f.Statement, "select ?, ?, ?, '%unknown%'");
  ASSERT_EQ(f.Parameters.size(), 3u);
  EXPECT_EQ(std::get<std::string>(f.Parameters[0]), "INV-1");
  EXPECT_EQ(std::get<std::string>(f.Parameters[1]), "O'Brien's letter");
  EXPECT_EQ(std::get<std::string>(f.Parameters[2]), "later");
}

// Text-bound numbers and hostile texts on real drivers.
class FilledOnDriver : public ::testing::TestWithParam<bool> {};

// Runs once per driver; the parameter is true for PostgreSQL. That run is skipped with the reason
// when no server can be had.
TEST_P(FilledOnDriver, TextBoundNumbersMatchAndHostileTextStaysAValue) {
  test::UsePrivateOdbcConfig();
  test::TempFolder folder;
  std::string connection = db::OdbcConnectionString(folder.file("f.db"));
  if (GetParam()) {
    std::string why;
    auto* pg = test::SharedPostgres(why);
    if (!pg) GTEST_SKIP() << why;
    connection = pg->OdbcConnectionString();
  }
  db::Connection c;
  c.open(connection);
  // The type of the binary column is the one part of the schema that differs between the two
  // databases.
  c.execute("create table customers (id integer, name varchar(40), body " +
            std::string(GetParam() ? "bytea" : "blob") + ")");
  c.execute("insert into customers (id, name) values (42, 'Smith')");
  // Fills %v% with one value and sends the statement with its parameters, the same way for text
  // and bytes.
  const auto run = [&](const std::string& sql, const std::string& value, bool bytes = false) {
    const FilledSql f = FillSql(sql, Table({{"%v%", {value, bytes}}}));
    return c.query(f.Statement, f.Parameters);
  };
  // The id is an integer column and 42 is bound as text, yet the row must be found.
  EXPECT_EQ(run("select name from customers where id = '%v%'", "42").rows.size(), 1u);
  // Put into the literal as it is, this value would make the condition true for the Smith row.
  // Bound, it is merely a name that nobody has.
  EXPECT_TRUE(run("select name from customers where name = '%v%'", "x' OR '1'='1").rows.empty());
  // The length of 8 is explicit because of the zero byte in the middle; the 0xff checks that no
  // text conversion takes place.
  const std::string bytes("%PDF-\0\xff\x01", 8);
  run("update customers set body = %v%", bytes, true);
  const auto back = c.query("select body from customers");
  ASSERT_EQ(back.rows.size(), 1u);
  EXPECT_EQ(back.rows[0][0].value_or(""), bytes);
  EXPECT_EQ(c.query("select count(*) from customers").rows[0][0], "1");
}

// Gives the two runs readable name suffixes in place of the index.
INSTANTIATE_TEST_SUITE_P(Drivers, FilledOnDriver, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "PostgreSql" : "Sqlite"; });

}  // namespace
}  // namespace zorv
