// The database controls as administrators use them: script runs of the
// console on a program folder with a SQLite database of the test's own.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/process/process_runner.h"
#include "console/gui/console_script_run.h"
#include "pdf_fixtures.h"
#include "peers/postgres_server.h"
#include "platform/db/odbc_connection.h"
#include "test_support.h"

namespace zorv::test {
namespace {

class DatabaseScript : public ::testing::Test {
 protected:
  void SetUp() override {
    UsePrivateOdbcConfig();
    db_ = "Driver=SQLite3;Database=" + home_.file("crm.db") + ";";
    db::Connection db;
    db.open(db_);
    db.execute("create table customers (id int, name varchar(20), doc blob, printed int default 0)");
    db.execute("insert into customers (id, name, doc) values (1, 'Ann', ?)", {db::DbBytes{"%PDF-1.4 ann"}});
    db.execute("insert into customers (id, name) values (2, 'Bob')");
    db.execute("insert into customers (id, name) values (3, 'Cy')");
  }
  void Set(const std::string& name, const std::string& value) {
    ProcessRequest request;
    request.Arguments = {BinPath("zorvtool"), "settings", "set", name, value};
    request.Environment = {"SCRIVANEZORV_HOME=" + home_.path()};
    ASSERT_EQ(RunProcess(request).ExitCode, 0) << name;
  }
  ProcessResult Run(const std::vector<std::string>& lines) {
    return RunProcess(ConsoleScriptRequest(home_.path(), scripts_, lines, {"CUPS_SERVER=" + scripts_.file("none.sock")}));
  }
  std::string Tpl(const std::string& line) {
    return "{\\rtf1\\ansi{\\fonttbl{\\f0 Helvetica;}}\\paperw11907\\paperh16839 \\pard\\f0\\fs24 " + line + "\\par}";
  }

  TempFolder home_, scripts_;
  std::string db_;
};

TEST_F(DatabaseScript, LookupQueryGridPreviewAndMaskedConnection) {
  Set("ConnectionString.Text", db_ + "PWD=pg'secret;");
  const ProcessResult r = Run({"page 3", "set varquery select id, name, doc from customers", "click QueryBtn",
                               "dump QueryGrid.rowCount", "click QueryGrid:0,2", "dump ConnectionString.text",
                               "set varquery  ", "dump QueryBtn.enabled", "click JvXPButton9", "quit"});
  EXPECT_NE(r.Output.find("QueryGrid.rowCount=3\n"), std::string::npos) << r.Output << r.Errors;
  EXPECT_NE(r.Output.find("SHELL open " + home_.file("zorvtemp/Preview.pdf")), std::string::npos) << r.Output;
  EXPECT_EQ(ReadFile(home_.file("zorvtemp/Preview.pdf")), "%PDF-1.4 ann");
  EXPECT_NE(r.Output.find("ConnectionString.text=" + db_ + "PWD=***;"), std::string::npos) << r.Output;
  EXPECT_EQ(r.Output.find("secret"), std::string::npos) << r.Output;
  EXPECT_NE(r.Output.find("QueryBtn.enabled=false"), std::string::npos) << r.Output;
  EXPECT_NE(r.Output.find("scrivanezorv 01 "), std::string::npos) << r.Output;
}

TEST_F(DatabaseScript, QueryEditorAndTaskPreview) {
  WriteFile(home_.file("select.sql"), "select name from customers where printed = 0 order by id");
  WriteFile(home_.file("update.sql"), "update customers set printed = 1 where printed = 0");
  WriteFile(home_.file("t1.rtf"), Tpl("First %name% %page%/%totalpages%"));
  WriteFile(home_.file("t2.rtf"), Tpl("Next %name% %page%/%totalpages%"));
  Set("TaskODBCConnection.Text", db_);
  Set("TaskSelectQuery.Text", home_.file("select.sql"));
  Set("TaskUpdateQuery.Text", home_.file("update.sql"));
  Set("TaskRTFTemplate1.Text", home_.file("t1.rtf"));
  Set("TaskRTFTemplate2.Text", home_.file("t2.rtf"));
  const ProcessResult preview = Run({"page 13", "answer No", "click TaskPreviewBtn", "quit"});
  EXPECT_NE(preview.Output.find("PROMPT confirm: Execute the Update Query?\\r\\n\\r\\nupdate customers"),
            std::string::npos)
      << preview.Output << preview.Errors;
  const std::string pdf = home_.file("zorvtemp/TaskPreview/scrivanezorvtemp.pdf");
  EXPECT_NE(preview.Output.find("SHELL open "), std::string::npos) << preview.Output;
  EXPECT_EQ(PageTexts(pdf), (std::vector<std::string>{"First Ann 1/3", "Next Bob 2/3", "Next Cy 3/3"}));

  const ProcessResult editor = Run({"page 13", "click TaskUpdateQueryBtn", "click QueryBtn",
                                    "set varquery select * from customers", "click QueryBtn",
                                    "dump QueryGrid.rowCount", "key Form3 Escape", "quit"});
  EXPECT_NE(editor.Output.find("PROMPT info: 3 rows affected"), std::string::npos) << editor.Output << editor.Errors;
  EXPECT_NE(editor.Output.find("QueryGrid.rowCount=3"), std::string::npos) << editor.Output;
  EXPECT_EQ(ReadFile(home_.file("update.sql")), "select * from customers");
}

}  // namespace
}  // namespace zorv::test
