// Whole database tasks on SQLite and PostgreSQL: records into PDF pages,
// the update query asked for or not, task values that come from outside.
#include <gtest/gtest.h>

#include <filesystem>

#include "console/console_services.h"
#include "console/tasks/database_task.h"
#include "console_fixture.h"
#include "jobengine/conversion/conversion.h"
#include "pdf_fixtures.h"
#include "peers/postgres_server.h"
#include "platform/db/odbc_connection.h"

namespace zorv {
namespace {

using test::ReadFile;
using test::WriteFile;

// Runs whole tasks through ODBC and then looks at the PDF text, the questions asked, the log and
// the table. Each test first calls UseSqlite or UsePostgres, which sets connection_ and makes a
// customers table with three unprinted rows. Task() then joins connection_ with the query and
// template files that SetUp wrote, so it must be called after the database is chosen. Count()
// reads the table afterwards to show which rows the update query marked.
std::string Template(const std::string& line) {
  return "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Helvetica;}}\\paperw11907\\paperh16839\\margl1440\\margt1440 "
         "\\pard\\f0\\fs24 " + line + "\\par\n}";
}

class DatabaseTaskTest : public test::ConsoleTest {
 protected:
  void SetUp() override {
    test::ConsoleTest::SetUp();
    test::UsePrivateOdbcConfig();
    rt().job.folders.PortTempFolder = home("zorvtemp/task");
    std::filesystem::create_directories(rt().job.folders.PortTempFolder);
    settings().setValue(S::LogLevel_Value, 5);
    // The words First and Next differ so that a page's text tells which template made it.
    WriteFile(home("t1.rtf"), Template("First %name% %page%/%totalpages%"));
    WriteFile(home("t2.rtf"), Template("Next %name% %page%/%totalpages%"));
    // Both queries use printed = 0, so the update marks what the select picked and a later run
    // finds nothing. The order by fixes which record lands on which page.
    WriteFile(home("select.sql"), "select id, name from customers where printed = 0 order by id");
    WriteFile(home("update.sql"), "update customers set printed = 1 where printed = 0");
  }

  void UseSqlite() {
    connection_ = "Driver=SQLite3;Database=" + home("crm.db") + ";";
    Fill("create table customers (id integer primary key autoincrement, name varchar(40), batch varchar(20), "
         "printed int default 0)");
  }
  // Returns a bool because ASSERT macros need a void function. A server that cannot be had counts
  // as a failure, and the caller must return at once on false.
  bool UsePostgres() {
    std::string why;
    test::PostgresServer* server = test::SharedPostgres(why);
    if (!server) {
      ADD_FAILURE() << why;
      return false;
    }
    connection_ = server->OdbcConnectionString();
    Fill("create table customers (id serial primary key, name varchar(40), batch varchar(20), printed int default 0)");
    return true;
  }
  // The insert leaves out printed, so its default of 0 applies, and the ids follow the order Ann,
  // Bob, Cy.
  void Fill(const std::string& create) {
    db::Connection db;
    db.open(connection_);
    db.execute(create);
    for (const char* name : {"Ann", "Bob", "Cy"})
      db.execute("insert into customers (name, batch) values (?, ?)", {std::string(name), std::string("b1")});
  }
  // Opens its own connection, so it sees only what the task has committed. A NULL result would
  // become -1, which no test expects. The condition goes into the SQL as it stands.
  long long Count(const std::string& where) {
    db::Connection db;
    db.open(connection_);
    return std::stoll(db.query("select count(*) from customers where " + where).rows[0][0].value_or("-1"));
  }

  // The values are given by position, so a change in the order of DatabaseTask's members must be
  // followed here. The entries of vars stand for %var1%, %var2% and so on.
  DatabaseTask Task(std::vector<std::string> vars = {}) {
    return DatabaseTask{connection_, home("select.sql"), home("t1.rtf"), home("t2.rtf"), home("update.sql"), "",
                        std::move(vars), true};
  }
  std::string Log() { return ReadFile(home("zorvlog/log.txt")); }

  std::string connection_;
};

TEST_F(DatabaseTaskTest, PreviewMakesAPageARecordAndAsksBeforeTheUpdate) {
  UseSqlite();
  prompter().answers = {PromptReply::No};
  const TaskRun run = RunTask(rt(), rt().job, Task(), &prompter());
  EXPECT_TRUE(run.PdfMade);
  // Three records at one a page give a total of 3; the first page comes from t1.rtf and the other
  // two from t2.rtf.
  EXPECT_EQ(test::PageTexts(JobPdfPath(rt(), rt().job)),
            (std::vector<std::string>{"First Ann 1/3", "Next Bob 2/3", "Next Cy 3/3"}));
  ASSERT_EQ(prompter().asked.size(), 1u);
  EXPECT_EQ(prompter().asked[0].Text, "Execute the Update Query?\r\n\r\n" + ReadFile(home("update.sql")));
  EXPECT_EQ(Count("printed = 0"), 3);

  // The answer No left all three rows unprinted, so this run finds the same records again.
  prompter().answers = {PromptReply::Yes};
  RunTask(rt(), rt().job, Task(), &prompter());
  EXPECT_EQ(Count("printed = 1"), 3);
  EXPECT_NE(Log().find("3 Rows affected - Update Query: update customers"), std::string::npos);
}

TEST_F(DatabaseTaskTest, ScheduledRunUpdatesUnasked) {
  UseSqlite();
  DatabaseTask task = Task();
  task.Preview = false;
  RunDatabaseTask(rt(), task);
  EXPECT_TRUE(std::filesystem::exists(JobPdfPath(rt(), rt().job)));
  EXPECT_TRUE(prompter().asked.empty());
  EXPECT_EQ(Count("printed = 1"), 3);
  // Nothing left to print: no PDF, no error row.
  std::filesystem::remove(JobPdfPath(rt(), rt().job));
  // The first run's PDF was removed, so a file found after this call could only be a new one.
  RunDatabaseTask(rt(), task);
  EXPECT_FALSE(std::filesystem::exists(JobPdfPath(rt(), rt().job)));
  EXPECT_EQ(Log().find("SQL error"), std::string::npos);
}

TEST_F(DatabaseTaskTest, OutsideValuesChangeNeitherStatementNorFolder) {
  UseSqlite();
  WriteFile(home("select.sql"), "select name from customers where batch = '%var1%'");
  // Pasted into the quotes, this value would give batch = 'x' OR '1'='1', which is true for all
  // rows. No PDF means it was compared as one string and matched none, and without records there
  // is no update and no question.
  EXPECT_FALSE(RunTask(rt(), rt().job, Task({"x' OR '1'='1"}), &prompter()).PdfMade);
  EXPECT_EQ(Count("printed = 0"), 3);
  EXPECT_TRUE(prompter().asked.empty());

  WriteFile(home("select.sql"), "select name from customers where batch = '%VAR1%'");
  // The placeholder is found in upper case too, and b1 is the batch of all three rows.
  EXPECT_EQ(RunTask(rt(), rt().job, Task({"b1"}), &prompter()).Pages, 3);

  DatabaseTask task = Task({"../x"});
  // Here the value would become part of a file path and lead out of the folder, so the task stops
  // and logs the value.
  task.Template1 = home("%var1%.rtf");
  const TaskRun stopped = RunTask(rt(), rt().job, task, &prompter());
  EXPECT_FALSE(stopped.PdfMade);
  EXPECT_NE(Log().find("Task stopped: the value \"../x\" of %var1%"), std::string::npos);
}

TEST_F(DatabaseTaskTest, ConnectionFromAFileTakesTheTaskValues) {
  UseSqlite();
  WriteFile(home("task.udl"), "Driver=SQLite3;Database=" + home("%var1%.db"));
  connection_ = home("task.udl");
  EXPECT_EQ(RunTask(rt(), rt().job, Task({"crm"}), &prompter()).Pages, 3);
  // Given directly, the text is used as it stands.
  connection_ = "Driver=SQLite3;Database=" + home("%var1%.db");
  // The name stays %var1%.db, which is not the database UseSqlite filled.
  EXPECT_THROW(RunTask(rt(), rt().job, Task({"crm"}), &prompter()), db::DbError);
  // A value that would add connection keys is refused.
  connection_ = home("task.udl");
  // A semicolon ends one connection key and starts the next, so this value would bring in a Driver
  // key of its own.
  EXPECT_THROW(RunTask(rt(), rt().job, Task({"crm;Driver=x"}), &prompter()), std::runtime_error);
}

// A row that arrives while the task renders is not marked: no page holds it.
TEST_F(DatabaseTaskTest, RowInsertedWhileRenderingStaysForTheNextRun) {
  if (!UsePostgres()) return;
  struct InsertingPrompter : test::RecordingPrompter {
    std::string connection;
    // The update question comes after the records were read and before the update runs. Inserting
    // here puts the new row in that gap on every run, with no need for threads or timing.
    PromptReply Ask(const Prompt& prompt) override {
      db::Connection other;
      other.open(connection);
      other.execute("insert into customers (name, batch) values ('Dee', 'b1')");
      return test::RecordingPrompter::Ask(prompt);
    }
  } inserting;
  inserting.connection = connection_;
  inserting.answers = {PromptReply::Yes};
  EXPECT_EQ(RunTask(rt(), rt().job, Task(), &inserting).Pages, 3);
  EXPECT_EQ(Count("printed = 0 and name = 'Dee'"), 1);
  // Dee also has printed = 0, so running the update over the whole table would have marked four
  // rows.
  EXPECT_EQ(Count("printed = 1"), 3);

  prompter().answers = {PromptReply::Yes};
  EXPECT_EQ(RunTask(rt(), rt().job, Task(), &prompter()).Pages, 1);
  // Only Dee is left, so her page is the first of its run and uses the first template.
  EXPECT_EQ(test::PageTexts(JobPdfPath(rt(), rt().job)), std::vector<std::string>{"First Dee 1/1"});
  EXPECT_EQ(Count("printed = 0"), 0);
}

}  // namespace
}  // namespace zorv
