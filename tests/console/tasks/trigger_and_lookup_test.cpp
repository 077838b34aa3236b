// The trigger table's check and creation, the reverse look-up run from the
// console, and the Query Editor, on SQLite and PostgreSQL.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "console/lookup/reverse_lookup.h"
#include "console/tasks/task_page.h"
#include "console/tasks/trigger_table.h"
#include "core/job/sql_filler.h"
#include "console_fixture.h"
#include "peers/postgres_server.h"
#include "platform/db/odbc_connection.h"

namespace zorv {
namespace {

using test::ReadFile;
using test::WriteFile;

// Runs the console's database functions on a SQLite file and on a PostgreSQL server, with the test
// parameter choosing between them. SetUp opens db_ on connection_, and the tests use db_ to
// prepare tables and put the same connection text into the settings for the console code to use.
// Results are read back from the view, the prompter, the settings and the files. The two plain
// tests at the end need no database: they check the SQL Server scripts and the column bits.
class DatabaseConsoleTest : public test::ConsoleTest, public ::testing::WithParamInterface<std::string> {
 protected:
  void SetUp() override {
    test::ConsoleTest::SetUp();
    test::UsePrivateOdbcConfig();
    if (GetParam() == "sqlite") {
      connection_ = "Driver=SQLite3;Database=" + home("crm.db") + ";";
    } else {
      std::string why;
      server_ = test::SharedPostgres(why);
      // A fatal failure in SetUp keeps the test body from running, so no test goes on with db_
      // unopened.
      ASSERT_NE(server_, nullptr) << why;
      connection_ = server_->OdbcConnectionString();
    }
    db_.open(connection_);
  }
  // Returns the text itself when the password occurs in it, so a failed comparison shows where it
  // turned up.
  std::string Masked(const std::string& text) { return text.find(test::kPostgresPassword) == std::string::npos ? "ok" : text; }

  std::string connection_;
  // Stays null on SQLite; tests use that to leave out steps that need a server.
  test::PostgresServer* server_ = nullptr;
  db::Connection db_;
};

TEST_P(DatabaseConsoleTest, CreatesAndChecksTheTriggerTable) {
  settings().set(S::TriggerConnectionString_Text, connection_);
  // No table name is set here, so the table gets the default name expected below.
  CreateTriggerTable(session());
  ASSERT_FALSE(prompter().asked.empty());
  EXPECT_EQ(prompter().asked.back().Text, "Trigger table (ZORVTriggerTable) installed!");
  EXPECT_EQ(ReadFile(TriggerTableFile(rt())), "ZORVTriggerTable");
  EXPECT_EQ(ReadFile(TriggerOdbcFile(rt())), connection_);
  struct stat st {};
  ASSERT_EQ(::stat(TriggerOdbcFile(rt()).c_str(), &st), 0);
  // 077 without 040 leaves 037: write and execute for the group and all rights for others. Mode
  // 0640 passes, while 0644 leaves 04 and fails.
  EXPECT_EQ(st.st_mode & 077 & ~040, 0u);  // at most the job account's group reads it

  // Columns ID … var4 only: refused, the files go.
  db_.execute("create table short_t (ID int, Form int, Language varchar(9), Company varchar(9), Computer "
              "varchar(9), \"User\" varchar(9), var1 varchar(9), var2 varchar(9), var3 varchar(9), var4 varchar(9))");
  // This table has ten of the eleven required columns; var5 is missing.
  settings().set(S::TriggerTableName_Text, "short_t");
  CheckTriggerTable(session());
  EXPECT_EQ(prompter().asked.back().Text.rfind("The TriggerTable must at least contain", 0), 0u);
  // Both files were there after the creation above, so this shows that a refused table also takes
  // away what was stored for the earlier one.
  EXPECT_FALSE(std::filesystem::exists(TriggerTableFile(rt())));
  EXPECT_FALSE(std::filesystem::exists(TriggerOdbcFile(rt())));
  EXPECT_EQ(settings().text(S::TriggerTableName_Text), "");

  // Upper-case names pass; trig_a fails beside a full trigxa.
  db_.execute("create table upper_t (\"ID\" int, \"FORM\" int, \"LANGUAGE\" int, \"COMPANY\" int, \"COMPUTER\" int, "
              "\"USER\" int, \"VAR1\" int, \"VAR2\" int, \"VAR3\" int, \"VAR4\" int, \"VAR5\" int)");
  db_.execute("create table trig_a (id int, form int)");
  db_.execute("create table trigxa (id int, form int, language int, company int, computer int, \"user\" int, var1 "
              "int, var2 int, var3 int, var4 int, var5 int)");
  const std::size_t before = prompter().asked.size();
  // Quoted names keep their upper case on PostgreSQL, which folds unquoted ones to lower case. All
  // columns are int, so the check goes by names and not by types.
  settings().set(S::TriggerTableName_Text, "upper_t");
  CheckTriggerTable(session());
  EXPECT_EQ(prompter().asked.size(), before);
  EXPECT_EQ(ReadFile(TriggerTableFile(rt())), "upper_t");
  // In a catalog search the underscore can stand for any one character, so trig_a also matches
  // trigxa. Taking the columns of both together would make the short table look complete.
  settings().set(S::TriggerTableName_Text, "trig_a");
  CheckTriggerTable(session());
  EXPECT_EQ(prompter().asked.size(), before + 1);

  ListTriggerTables(session());
  const auto& tables = session().view.Database.TriggerTables;
  EXPECT_NE(std::find(tables.begin(), tables.end(), "trigxa"), tables.end());
  // SQLite keeps its own tables under names that begin with sqlite_, and these are not offered.
  for (const std::string& t : tables) EXPECT_NE(t.rfind("sqlite_", 0), 0u);
}

TEST_P(DatabaseConsoleTest, LookupQueryFillsTheGridAndHidesThePassword) {
  db_.execute("create table customers (id int, name varchar(20), doc varchar(200))");
  for (const char* name : {"Ann", "Bob", "Cy"})
    db_.execute("insert into customers values (1, ?, ?)", {std::string(name), std::string("%PDF-1.4 x")});
  settings().set(S::ConnectionString_Text, connection_);
  settings().setLines(S::varquery_Lines, {" ", "\t"});
  // Lines with only blanks and tabs count as no query.
  EXPECT_FALSE(LookupQueryRunnable(rt()));
  settings().setLines(S::varquery_Lines, {"select * from customers"});
  ASSERT_TRUE(LookupQueryRunnable(rt()));
  RunLookupQuery(session());
  EXPECT_TRUE(prompter().asked.empty());
  EXPECT_EQ(session().view.Database.QueryGrid.Rows.size(), 3u);

  // Column 2 is doc, whose text starts as a PDF does, so the cell is written to a PDF file and
  // opened.
  PreviewQueryCell(session(), session().view.Database.QueryGrid, 0, 2);
  ASSERT_EQ(shell().opened.size(), 1u);
  EXPECT_EQ(shell().opened[0], home("zorvtemp/Preview.pdf"));
  EXPECT_EQ(ReadFile(home("zorvtemp/Preview.pdf")), "%PDF-1.4 x");

  if (server_) {
    // A wrong database: the error box names no password.
    server_->UseDatabase("nosuchdb");
    // The changed database name is in the text only when it is fetched again. The login then
    // fails, which brings up an error text that could repeat the connection.
    settings().set(S::ConnectionString_Text, server_->OdbcConnectionString());
    RunLookupQuery(session());
    ASSERT_EQ(prompter().asked.size(), 1u);
    EXPECT_EQ(prompter().asked[0].Kind, PromptKind::Error);
    EXPECT_EQ(Masked(prompter().asked[0].Text), "ok");
    EXPECT_EQ(Masked(MaskConnectionText(settings().text(S::ConnectionString_Text))), "ok");
  }
}

TEST_P(DatabaseConsoleTest, QueryEditorRunsUpdatesAndSelectsAndSavesItsFile) {
  db_.execute("create table customers (id int, printed int)");
  for (int id = 1; id <= 3; ++id) db_.execute("insert into customers values (?, 0)", {static_cast<long long>(id)});
  settings().set(S::TaskODBCConnection_Text, connection_);
  settings().set(S::TaskUpdateQuery_Text, home("update.sql"));
  WriteFile(home("update.sql"), "update customers set printed = 1");
  // In Update mode the editor loads the file named by TaskUpdateQuery_Text, so the setting and the
  // file must be there first.
  OpenQueryEditor(session(), QueryEditorMode::Update);
  EXPECT_EQ(session().view.Database.Editor.Text, "update customers set printed = 1");
  RunEditorQuery(session());
  ASSERT_EQ(prompter().asked.size(), 1u);
  EXPECT_EQ(prompter().asked[0].Text, "3 rows affected");

  session().view.Database.Editor.Text = "select * from customers";
  // The same call serves both kinds of statement: an update reports its row count in a box, a
  // select fills the editor's grid.
  RunEditorQuery(session());
  EXPECT_EQ(session().view.Database.Editor.Grid.Rows.size(), 3u);
  // Closing writes the edited text back to the query file and returns true once that is done.
  EXPECT_TRUE(CloseQueryEditor(session()));
  EXPECT_EQ(ReadFile(home("update.sql")), "select * from customers");

  // A file that cannot be written is an error, and the editor stays open.
  settings().set(S::TaskUpdateQuery_Text, home("missing/folder/is/a/file.sql"));
  // With a plain file in the place of the first folder, the path below it cannot be created under
  // any account. Taking away write rights would not stop root.
  WriteFile(home("missing"), "a file where a folder should be");
  OpenQueryEditor(session(), QueryEditorMode::Update);
  EXPECT_FALSE(CloseQueryEditor(session()));
  EXPECT_EQ(prompter().asked.back().Kind, PromptKind::Error);
  // Staying open keeps the typed query, which is stored nowhere else yet.
  EXPECT_TRUE(session().view.Database.Editor.Open);
}

// SetUp takes any value other than sqlite as PostgreSQL, so a further driver needs its own branch
// there.
INSTANTIATE_TEST_SUITE_P(Drivers, DatabaseConsoleTest, ::testing::Values("sqlite", "postgres"));

TEST(TriggerTableScripts, SqlServerGetsTSqlWithTheDatabaseQuoted) {
  const auto script = CreateTriggerTableScript(db::Dialect::SqlServer, "crm]; drop table x; --");
  ASSERT_EQ(script.size(), 2u);
  // Inside a bracketed T-SQL name a closing bracket is written twice. The whole text thus stays
  // one database name, and the drop in it is never a statement of its own.
  EXPECT_EQ(script[0], "USE [crm]]; drop table x; --]");
  EXPECT_NE(script[1].find("ID int IDENTITY(1,1) NOT NULL"), std::string::npos);
  // User is a reserved word in T-SQL, so the column name needs brackets.
  EXPECT_NE(script[1].find("[User] nvarchar(255) NULL"), std::string::npos);
  EXPECT_NE(script[1].find("var10 nvarchar(255) NULL"), std::string::npos);
  EXPECT_EQ(CreateTablesScript(db::Dialect::SqlServer, "d")[0], "USE [d]");
}

TEST(TriggerTableColumns, BitsOfTheRequiredColumns) {
  const struct {
    std::vector<std::string> columns;
    int bits;
  } cases[] = {
      {{"ID", "Form", "Language", "Company", "Computer", "User", "var1", "var2", "var3", "var4", "var5"}, 2047},
      {{"ID", "Form", "Language", "Company", "Computer", "User", "var1", "var2", "var3", "var4"}, 1023},
      {{"id", "FORM", "extra", "var5", "var5"}, 1027},
  };
  // Each required column has one bit, eleven in all: 2047 is the full set, and 1023 without var5
  // shows that var5 is 1024. In the last case ID and Form give 3 and var5 adds 1024, making 1027;
  // the unknown column adds nothing, the second var5 sets the same bit again, and case does not
  // matter.
  for (const auto& c : cases) EXPECT_EQ(TriggerColumnBits(c.columns), c.bits);
}

}  // namespace
}  // namespace zorv
