// Archive steps that talk to a database: SQL scripts, XML documents filled
// from a query, the extra documents' query.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/process/process_runner.h"
#include "common/text/text_helpers.h"
#include "core/core_fixture.h"
#include "core/job/query_records.h"
#include "delivery/database/query_records.h"
#include "delivery/archive/xml_from_query.h"
#include "delivery/database/sql_job_step.h"
#include "pdf_fixtures.h"
#include "peers/postgres_server.h"
#include "platform/db/connection_string.h"
#include "platform/db/odbc_connection.h"

namespace zorv::test {
namespace {

class DatabaseSteps : public CoreTest {
 protected:
  DatabaseSteps() {
    UsePrivateOdbcConfig();
    rt.settings.setValue(S::LogLevel_Value, 5);
    rt.job.folders.PortTempFolder = home.file("ZORVTemp/port01");
    std::filesystem::create_directories(rt.job.folders.PortTempFolder);
    rt.job.identity.UserName = "anna";
    rt.job.identity.JobOwnerLower = "anna";
    rt.job.identity.DocumentName = "O'Brien & Sons <order>";
    database = home.file("crm.db");
    rt.settings.set(S::ConnectionString_Text, "Driver=SQLite3;Database=" + database);
    Execute("create table docs (name text, body text, pdf blob)");
    Execute("create table customers (invoice text, customer text)");
    Execute("insert into customers values ('P1', 'O''Brien')");
    Execute("create table lines (id integer, amount text, customer text)");
    for (const char* row : {"(1, '9.50', 'A&B')", "(2, '3', 'C')", "(3, '3', 'C')"})
      Execute(std::string("insert into lines values ") + row);
  }
  void Execute(const std::string& sql) {
    db::Connection c;
    c.open(db::OdbcConnectionString(database));
    c.execute(sql);
  }
  db::DbResult Select(const std::string& sql) {
    db::Connection c;
    c.open(db::OdbcConnectionString(database));
    return c.query(sql);
  }
  std::string Pdf() {
    const std::string pdf = home.file("archive/job 1.pdf");
    std::filesystem::create_directories(home.file("archive"));
    EXPECT_TRUE(MakePdf("%!PS\n/Helvetica findfont 14 scalefont setfont 72 700 moveto (O\\251Brien\\251s) show showpage\n", pdf));
    return pdf;
  }
  std::string database;
};

TEST_F(DatabaseSteps, SqlScriptStoresPathTextAndBytes) {
  const std::string pdf = Pdf();
  rt.settings.setLines(S::varquery_Lines, {"select customer from customers where invoice = '%params%'"});
  WriteFile(home.file("steps/store.sql"),
            "insert into docs(name) values ('first %customer%')\n--\n"
            "insert into docs(name, body, pdf) values ('%filename%', '%text%', %xpdf%)\n--\n"
            "insert into docs(name) values ('later %customer%')\n--\n"
            "select name as stored from docs where pdf is not null\n--\n"
            "insert into docs(name, body) values ('again %stored%', '%text%')\n--\n"
            "insert into nosuchtable values (1)\n--\n"
            "insert into docs(name) values ('after the error')\n");
  RunSqlStep(rt, rt.job, pdf, home.file("steps/store.sql"), "P1");
  const auto rows = Select("select name, body, length(pdf) from docs order by rowid").rows;
  ASSERT_EQ(rows.size(), 5u) << LogText();
  // The preliminary query's values fill the first statement only.
  EXPECT_EQ(rows[0][0], "first O'Brien");
  EXPECT_EQ(rows[1][0], pdf);
  EXPECT_NE(rows[1][1].value_or("").find("O'Brien's"), std::string::npos);
  EXPECT_EQ(rows[1][2], std::to_string(std::filesystem::file_size(pdf)));
  EXPECT_EQ(rows[2][0], "later %customer%");
  // A first-row value of an earlier statement; the text arrives intact again.
  EXPECT_EQ(rows[3][0], "again " + pdf);
  EXPECT_NE(rows[3][1].value_or("").find("O'Brien's"), std::string::npos);
  EXPECT_EQ(rows[4][0], "after the error");
  const std::string log = LogText();
  // Only the statement on the missing table failed.
  std::size_t errors = 0;
  for (std::size_t at = 0; (at = log.find("   ERROR: ", at)) != std::string::npos; ++at) ++errors;
  EXPECT_EQ(errors, 1u) << log;
  EXPECT_NE(log.find("%xpdf%)"), std::string::npos);
  EXPECT_EQ(log.find("%PDF-"), std::string::npos);
}

TEST_F(DatabaseSteps, SqlScriptWithMissingFilesDoesNothing) {
  RunSqlStep(rt, rt.job, home.file("none.pdf"), home.file("none.sql"), "");
  EXPECT_NE(LogText().find("createxml PDF filename"), std::string::npos);
  EXPECT_TRUE(Select("select * from docs").rows.empty());
}

TEST_F(DatabaseSteps, XmlFromQueryRepeatsSelfClosingLines) {
  const std::string target = home.file("out/doc.pdf");
  std::filesystem::create_directories(home.file("out"));
  WriteFile(home.file("tpl/order.xml"),
            "<?xml version=\"1.0\"?>\r\n<order>\r\n  <customer>%customer%</customer>\r\n"
            "  <line id=\"%id%\" amount=\"%amount%\"/>\r\n  <job>%jobname%</job>\r\n</order>\r\n");
  WriteFile(home.file("tpl/order.sql"), "select customer, id, amount from lines order by id");
  WriteFile(home.file("tpl/order.xsd"), "<xs:schema/>");
  ASSERT_TRUE(
      CreateXmlFromQuery(rt, rt.job, target, home.file("tpl/order.xml"), home.file("tpl/order.sql"), "", "log"));
  const std::string xml = ReadFile(home.file("out/doc.xml"));
  EXPECT_EQ(xml,
            "<?xml version=\"1.0\"?>\r\n<order>\r\n  <customer>A&amp;B</customer>\r\n"
            "  <line id=\"1\" amount=\"9.50\"/>\r\n  <line id=\"2\" amount=\"3\"/>\r\n"
            "  <line id=\"3\" amount=\"3\"/>\r\n  <job>O'Brien &amp; Sons &lt;order&gt;</job>\r\n</order>\r\n");
  ProcessRequest lint;
  lint.Arguments = {"xmllint", "--noout", home.file("out/doc.xml")};
  EXPECT_EQ(RunProcess(lint).ExitCode, 0);
  EXPECT_EQ(ReadFile(home.file("out/doc.xsd")), "<xs:schema/>");
  EXPECT_NE(LogText().find("390\t"), std::string::npos);

  // The same query on the same connection is not run again.
  Execute("delete from lines");
  ASSERT_TRUE(CreateXmlFromQuery(rt, rt.job, target, home.file("tpl/order.xml"), home.file("tpl/order.sql"), "", ""));
  EXPECT_EQ(ReadFile(home.file("out/doc.xml")), xml);
}

TEST_F(DatabaseSteps, XmlOutputNamedByParametersStaysBesideTheTarget) {
  std::filesystem::create_directories(home.file("out"));
  WriteFile(home.file("tpl/t.xml"), "<a>%customer%</a>");
  WriteFile(home.file("tpl/t.sql"), "select customer from customers");
  ASSERT_TRUE(CreateXmlFromQuery(rt, rt.job, home.file("out/doc.pdf"), home.file("tpl/t.xml"), home.file("tpl/t.sql"),
                                 "named.xml", ""));
  EXPECT_EQ(ReadFile(home.file("out/named.xml")), "<a>O'Brien</a>\r\n");
  ASSERT_TRUE(CreateXmlFromQuery(rt, rt.job, home.file("out/doc.pdf"), home.file("tpl/t.xml"), home.file("tpl/t.sql"),
                                 "../../escaped.xml", ""));
  EXPECT_FALSE(std::filesystem::exists(home.file("../escaped.xml")));
  EXPECT_TRUE(std::filesystem::exists(home.file("out/escaped.xml")));
}

TEST_F(DatabaseSteps, XmlFromQueryErrorsAreReported) {
  WriteFile(home.file("tpl/t.xml"), "<a/>");
  WriteFile(home.file("tpl/t.sql"), "select nothing from nowhere");
  EXPECT_FALSE(
      CreateXmlFromQuery(rt, rt.job, home.file("out/doc.pdf"), home.file("tpl/t.xml"), home.file("tpl/t.sql"), "", ""));
  EXPECT_NE(LogText().find("- Query (1) select nothing from nowhere"), std::string::npos);
  EXPECT_FALSE(CreateXmlFromQuery(rt, rt.job, home.file("out/doc.pdf"), home.file("tpl/none.xml"), "", "", ""));
  EXPECT_NE(LogText().find("does not exist!"), std::string::npos);
}

struct TemplateCase {
  std::string Template;
  std::string Expected;
};

class FillXmlTemplateCase : public CoreTest, public ::testing::WithParamInterface<TemplateCase> {};

TEST_P(FillXmlTemplateCase, LinesFromRows) {
  QueryRecords records;
  records.Columns = {"id", "amount", "code"};
  records.Rows = {{"1", "5", "ABCDEF"}, {"2", "5", "X"}, {"3", "7", "Y"}};
  EXPECT_EQ(FillXmlTemplate(rt, rt.job, GetParam().Template, records, "/no/file.pdf"), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Templates, FillXmlTemplateCase,
    ::testing::Values(
        TemplateCase{"<r id=\"%id%\" a=\"%amount%\"/>", "<r id=\"1\" a=\"5\"/>\r\n<r id=\"2\" a=\"5\"/>\r\n<r id=\"3\" a=\"7\"/>\r\n"},
        TemplateCase{"<total>%amount%</total>", "<total>5</total>\r\n"},
        TemplateCase{"<a v=\"%amount%\"/>", "<a v=\"5\"/>\r\n<a v=\"7\"/>\r\n"},
        TemplateCase{"<c>%code%(2,4)</c>", "<c>BCD</c>\r\n"},
        TemplateCase{"<c>%code%(0,3)</c>", "<c>%code%(0,3)</c>\r\n"},
        TemplateCase{"<doc>\r\n  <p>%pdf%</p>\r\n</doc>", "<doc>\r\n  <p>/no/file.pdf</p>\r\n</doc>\r\n"}));

TEST_F(DatabaseSteps, ExtraDocumentQueryKeepsHeadersFirstAndFootersLast) {
  WriteFile(home.file("x.sql"),
            "select customer as header_no, amount as footer_total, id as autolinenumber from lines order by id");
  ASSERT_TRUE(RunExtraDocumentQuery(rt, rt.job, home.file("x.sql")));
  const QueryRecords& r = QueryRecordBuffer(rt, rt.job);
  ASSERT_EQ(r.Rows.size(), 3u);
  EXPECT_EQ(r.Rows[0], (std::vector<std::string>{"A&B", "", "1"}));
  EXPECT_EQ(r.Rows[1], (std::vector<std::string>{"", "", "2"}));
  EXPECT_EQ(r.Rows[2], (std::vector<std::string>{"", "3", "3"}));
  WriteFile(home.file("y.sql"), "select customer as header_no, amount as footer_total from lines where id = 1");
  ASSERT_TRUE(RunExtraDocumentQuery(rt, rt.job, home.file("y.sql")));
  EXPECT_EQ(QueryRecordBuffer(rt, rt.job).Rows.at(0), (std::vector<std::string>{"A&B", "9.50"}));
  EXPECT_FALSE(RunExtraDocumentQuery(rt, rt.job, home.file("missing.sql")));
  WriteFile(home.file("bad.sql"), "select broken from");
  EXPECT_FALSE(RunExtraDocumentQuery(rt, rt.job, home.file("bad.sql")));
}

TEST(AutoLineNumber, AscendingValuesAreNumberedByFirstAppearance) {
  std::vector<std::string> seen;
  std::vector<int> got;
  for (const char* v : {"10", "10", "20", "A", "a", "30"}) got.push_back(AutoLineNumber(seen, v));
  EXPECT_EQ(got, (std::vector<int>{1, 1, 2, 3, 3, 4}));
}

}  // namespace
}  // namespace zorv::test
