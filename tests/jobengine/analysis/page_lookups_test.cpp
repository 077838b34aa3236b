// Per-page database look-ups: a form's query filled from the page's values,
// its columns turned into commands and variable values.
#include "jobengine/analysis/page_lookups.h"

#include <gtest/gtest.h>

#include "analysis_fixture.h"
#include "core/job/sql_filler.h"
#include "peers/postgres_server.h"
#include "platform/db/connection_string.h"
#include "platform/db/odbc_connection.h"

namespace zorv::test {
namespace {

constexpr const char* kBlue = "RGB(0,0,255)";
// A statement's detailed log line (the status line repeats it).
constexpr const char* kQueryLine = "   Query: ";

class PageLookupTest : public AnalysisTest {
 protected:
  PageLookupTest() {
    UsePrivateOdbcConfig();
    database = home.file("crm.db");
    db::Connection c;
    c.open(db::OdbcConnectionString(database));
    c.execute("create table customers (invoice text, email text, customer text, fax text, attach1 text, "
              "attachblob1 blob)");
    c.execute("insert into customers values ('INV-4711', 'mia@example.com', 'M\xC3\xBCller', '+31 (0)20-555 12', "
              "'sub/../../letter.pdf', ?)",
              {db::DbBytes{std::string("%PDF-1.4\0\xff", 10)}});
    c.execute("insert into customers values ('INV-4712', 'bob@example.com', 'O''Brien', '', 'plain.pdf', ?)",
              {db::DbBytes{"bytes"}});
    global["ConnectionString.Text"] = "Driver=SQLite3;Database=" + database;
    WriteGlobal();
    Colours("01", {{"invoice", 0, 0, 255}, {"customer", 0, 128, 0}});
  }
  void Query(const std::string& sql) { FormSettings("01", {{"varquery.Lines", sql}}); }
  int Count(const std::string& text) const {
    const std::string log = LogText();
    int n = 0;
    for (std::size_t at = 0; (at = log.find(text, at)) != std::string::npos; ++at) ++n;
    return n;
  }
  long long Rows() const {
    db::Connection c;
    c.open(db::OdbcConnectionString(database));
    return std::stoll(c.query("select count(*) from customers").rows.at(0).at(0).value_or("0"));
  }
  std::string database;
};

TEST_F(PageLookupTest, RowGivesRecipientAndVariableValue) {
  Query("select email, customer from customers where invoice = '%invoice%'");
  Detect({"PAGE:1", Rec(kBlue, "INV-4711")});
  EXPECT_EQ(Shown(lists().EmailCommandList), (Lines{"01ENmia@example.com^1"}));
  EXPECT_EQ(lists().PageVariableValues[0], "1\tINV-4711\t2\tM\xC3\xBCller\t");
}

TEST_F(PageLookupTest, HostileValueFindsNoRowAndChangesNothing) {
  Query("select email from customers where invoice = '%invoice%'");
  Detect({"PAGE:1", Rec(kBlue, "x' OR '1'='1"), "PAGE:2", Rec(kBlue, "x'; delete from customers; --")});
  EXPECT_TRUE(lists().EmailCommandList.empty());
  EXPECT_EQ(Rows(), 2);
}

TEST_F(PageLookupTest, FailingQueryWritesRow84WithoutThePassword) {
  global["ConnectionString.Text"] = "Driver=SQLite3;Database=" + database + ";PWD=s3cret";
  WriteGlobal();
  Query("select email from nosuchtable where invoice = '%invoice%'");
  Detect({"PAGE:1", Rec(kBlue, "INV-4711"), "PAGE:2", Rec(kBlue, "INV-4712")});
  EXPECT_EQ(Count("<BR>Query: "), 2);
  EXPECT_NE(LogText().find("- Query (4) "), std::string::npos);
  EXPECT_EQ(Count("s3cret"), 0);
}

TEST_F(PageLookupTest, QueryWithoutPlaceholderRunsOncePerDocument) {
  Query("select email from customers where invoice = 'INV-4712'");
  Detect({"PAGE:1", Black("one"), "PAGE:2", Black("two"), "PAGE:3", Black("three")});
  EXPECT_EQ(Count(kQueryLine), 1);
  EXPECT_EQ(Shown(lists().EmailCommandList), (Lines{"01ENbob@example.com^1^2^3"}));
}

TEST_F(PageLookupTest, EachValueOfThePageRunsTheQuery) {
  Query("select email from customers where invoice = '%invoice%'");
  Detect({"PAGE:1", Rec(kBlue, "INV-4711", 100), Rec(kBlue, "INV-4712", 200), Rec(kBlue, "INV-0", 300)});
  EXPECT_EQ(Count(kQueryLine), 3);
  EXPECT_EQ(Shown(lists().EmailCommandList), (Lines{"01ENmia@example.com^1", "01ENbob@example.com^1"}));
}

TEST_F(PageLookupTest, FaxDigitsAndBlobFileWithAPlainName) {
  Query("select fax, attach1, attachblob1 from customers where invoice = '%invoice%'");
  Detect({"PAGE:1", Rec(kBlue, "INV-4711"), "PAGE:2", Rec(kBlue, "INV-4712")});
  EXPECT_EQ(Shown(lists().FaxCommandList).at(0), "01EN+31(0)2055512^^^^1");
  // "sub/../../letter.pdf" is saved as letter.pdf in the job's folder only.
  EXPECT_EQ(ReadFile(rt.job.folders.PortTempFolder + "/letter.pdf"), std::string("%PDF-1.4\0\xff", 10));
  EXPECT_EQ(ReadFile(rt.job.folders.PortTempFolder + "/plain.pdf"), "bytes");
  EXPECT_FALSE(std::filesystem::exists(home.file("ZORVTemp/letter.pdf")));
}

struct SuffixCase {
  std::string List, Suffix, Expected;
};
class AppendAddressSuffixCase : public ::testing::TestWithParam<SuffixCase> {};
TEST_P(AppendAddressSuffixCase, EveryItemGetsTheSuffix) {
  EXPECT_EQ(AppendAddressSuffix(GetParam().List, GetParam().Suffix), GetParam().Expected);
}
INSTANTIATE_TEST_SUITE_P(Lists, AppendAddressSuffixCase,
                         ::testing::Values(SuffixCase{"0612345678;0687654321", "@sms", "0612345678@sms;0687654321@sms"},
                                           SuffixCase{"0612", "@voice", "0612@voice"}, SuffixCase{"", "@sms", ""}));

}  // namespace
}  // namespace zorv::test

namespace zorv::test {
namespace {

// The ERP look-up is T-SQL for the ERP's SQL Server, which has no peer here:
// its text is checked as text.
TEST(ErpLookupQuery, DocumentKeysAreBoundAndThreeRoutingSelectsUnite) {
  std::vector<std::string> asked;
  const FilledSql sql = FillSql(ErpLookupQuery(), [&](std::string_view token) -> std::optional<SqlValue> {
    asked.emplace_back(token);
    return SqlValue{"x' OR '1'='1", false};
  });
  EXPECT_EQ(asked, (std::vector<std::string>{"%formnumber%", "%docnum%", "%cardcode%"}));
  EXPECT_EQ(sql.Parameters.size(), 3u);
  EXPECT_EQ(sql.Statement.find("OR '1'='1"), std::string::npos);
  std::size_t selects = 0;
  for (std::size_t at = 0; (at = sql.Statement.find("FROM [@MVT_LINES] T2 WITH (NOLOCK)", at)) != std::string::npos; ++at)
    ++selects;
  EXPECT_EQ(selects, 3u);
  for (const char* table : {"OQUT", "ORDR", "ODLN", "OINV", "OPOR", "ORIN", "OCPR", "OCRD"})
    EXPECT_NE(sql.Statement.find(table), std::string::npos) << table;
}

}  // namespace
}  // namespace zorv::test
