// The accounting link on tables made by the test, in SQLite and PostgreSQL.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/text/text_helpers.h"
#include "core/core_fixture.h"
#include "core/runtime.h"
#include "delivery/database/erp_booking_link.h"
#include "delivery/database/erp_links.h"
#include "peers/postgres_server.h"
#include "platform/db/connection_string.h"
#include "platform/db/odbc_connection.h"

namespace zorv::test {
namespace {

class ErpBookingLink : public CoreTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    UsePrivateOdbcConfig();
    connection = db::OdbcConnectionString(home.file("exact.db"));
    const bool pg = GetParam();
    if (pg) {
      std::string why;
      auto* server = SharedPostgres(why);
      if (!server) GTEST_SKIP() << why;
      connection = server->OdbcConnectionString();
    }
    rt.settings.set(S::ConnectionString_Text, connection);
    rt.job.identity.UserName = "anna";
    rt.job.identity.JobOwnerLower = "anna";
    rt.job.DocumentPageCount = 2;
    const std::string id = pg ? "ID serial primary key" : "ID integer primary key";
    const std::string blob = pg ? "bytea" : "blob";
    for (const std::string& sql : std::vector<std::string>{
             "create table bacodiscussionfixedtypes (TypeID varchar(10), DefSecurity varchar(10), description varchar(60))",
             "create table HUMRES (JOB_LEVEL varchar(10), RES_ID integer, FULLNAME varchar(60), USR_ID varchar(30))",
             "create table amutak (bkjrcode integer, periode integer, dagbknr varchar(3), volgnr5 integer, "
             "bkstnr varchar(8), docnumber varchar(30), betaalref varchar(30), faktuurnr varchar(8), crdnr varchar(6), "
             "debnr varchar(6), DocAttachmentID varchar(40))",
             "create table cicmpy (cnt_id varchar(40), cmp_wwn varchar(40), debnr varchar(6), crdnr varchar(6))",
             "create table BacoDiscussions (" + id + ", Source varchar(30), YourRef varchar(30), OurRef varchar(30), "
                 "PaymentReference varchar(30), CreatedBy integer, CreatedByFullName varchar(60), Subject varchar(60), "
                 "Category varchar(30), SubCategory varchar(30), Type varchar(10), Filename varchar(260), Document " +
                 blob + ", Company varchar(3), JobLEvel varchar(10), Status varchar(2), HumResId integer, "
                        "LanguageID varchar(3), CNT_ID varchar(40), CMPWWN varchar(40), ModifiedBy integer)",
             "create table gbkmut (bkjrcode integer, dagbknr varchar(3), bkstnr varchar(8), docattachmentid varchar(40))",
             "create table amutas (bkjrcode integer, dagbknr varchar(3), bkstnr varchar(8), docattachmentid varchar(40))",
             "create table bacodiscussioncounts (GroupID varchar(2), Category varchar(30), SubCategory varchar(30), "
             "JobLevel varchar(10), RecCount integer, NewCount integer)",
             "insert into bacodiscussionfixedtypes values ('7', '20', 'Factuur')",
             "insert into HUMRES values ('20', 5, 'Anna O''Neil', 'anna')",
             "insert into amutak values (2026, 3, ' 70', 1, '      42', 'D''1', 'B1', '    4711', '', '  1001', null)",
             "insert into amutak values (2025, 3, ' 70', 1, '      42', 'old', 'B0', '', '', '  1001', null)",
             "insert into cicmpy values ('c1', 'w1', '  1001', '')",
             "insert into gbkmut values (2026, ' 70', '      42', null)",
             "insert into amutas values (2026, ' 70', '      42', null)"})
      Db().execute(sql);
    document = home.file("archive/invoice.pdf");
    WriteFile(document, std::string("%PDF-1.4\0\xff\x01 binary", 17));
  }
  db::Connection& Db() {
    if (!db_.isOpen()) db_.open(connection);
    return db_;
  }
  std::vector<std::vector<db::DbValue>> Rows(const std::string& sql) { return Db().query(sql).rows; }
  void Link(const std::string& parameters) {
    std::string rest = parameters;
    std::vector<std::string> items;
    for (int i = 0; i < 5; ++i) items.push_back(SplitFirst(rest, ";"));
    LinkDocumentToErpBooking(rt, rt.job, document, items, rest, true);
  }
  int RowsWith(const std::string& text) {
    const std::string log = LogText();
    int n = 0;
    for (std::size_t at = 0; (at = log.find(text, at)) != std::string::npos; ++at) ++n;
    return n;
  }
  std::string connection;
  std::string document;
  db::Connection db_;
};

TEST_P(ErpBookingLink, LinksCountsAndReplaces) {
  Link("1;70;42;O'Brien's invoice;Factuur");
  auto docs = Rows("select ID, Subject, Type, JobLEvel, Company, Filename, Document, CreatedByFullName from BacoDiscussions");
  ASSERT_EQ(docs.size(), 1u) << LogText();
  const std::string id = docs[0][0].value_or("");
  EXPECT_EQ(docs[0][1], "O'Brien's invoice");
  EXPECT_EQ(docs[0][2], "7");
  EXPECT_EQ(docs[0][3], "20");
  EXPECT_EQ(docs[0][4], "001");
  EXPECT_EQ(docs[0][5], "invoice.pdf");
  EXPECT_EQ(docs[0][6], std::string("%PDF-1.4\0\xff\x01 binary", 17));
  EXPECT_EQ(docs[0][7], "Anna O'Neil");
  EXPECT_EQ(Rows("select docattachmentid from gbkmut")[0][0], id);
  EXPECT_EQ(Rows("select docattachmentid from amutas")[0][0], id);
  EXPECT_EQ(Rows("select DocAttachmentID from amutak where bkjrcode = 2026")[0][0], id);
  EXPECT_EQ(Rows("select RecCount, NewCount from bacodiscussioncounts"),
            (std::vector<std::vector<db::DbValue>>{{"1", "1"}}));
  EXPECT_EQ(RowsWith("gekoppeld aan Exact Debiteur   1001"), 1) << LogText();
  EXPECT_FALSE(std::filesystem::exists(document));

  // Found again by the invoice number: the document is replaced, not counted.
  WriteFile(document, "second");
  Link("1;70;4711;Again;Factuur");
  docs = Rows("select ID, Subject, Document from BacoDiscussions");
  ASSERT_EQ(docs.size(), 1u);
  EXPECT_EQ(docs[0][1], "Again");
  EXPECT_EQ(docs[0][2], "second");
  EXPECT_EQ(Rows("select RecCount, NewCount from bacodiscussioncounts"),
            (std::vector<std::vector<db::DbValue>>{{"1", "1"}}));
}

TEST_P(ErpBookingLink, FailuresLinkNothingAndKeepTheDocument) {
  Link("1;7A;42;Bad journal;Factuur");
  Link("1;70;999;No booking;Factuur");
  EXPECT_EQ(RowsWith("niet gekoppeld aan Exact boeking"), 2);
  EXPECT_EQ(RowsWith("Boeking niet gevonden"), 2);
  // A failure half way through: the new row goes with the rest.
  Db().execute("drop table amutas");
  Link("1;70;42;Half way;Factuur");
  EXPECT_TRUE(Rows("select ID from BacoDiscussions").empty());
  EXPECT_TRUE(Rows("select RecCount from bacodiscussioncounts").empty());
  EXPECT_TRUE(std::filesystem::exists(document));
}

INSTANTIATE_TEST_SUITE_P(Databases, ErpBookingLink, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "PostgreSql" : "Sqlite"; });

struct KeyCase {
  std::string Administration, Journal, Booking;
  BookingKeys Expected;
};

TEST(PadBookingNumbers, KeysAsThePackageStoresThem) {
  for (const KeyCase& c : {KeyCase{"1", "70", "42", {"001", " 70", "      42"}},
                           KeyCase{" 123 ", "7", "INV-0042/x", {"123", "  7", "      42"}},
                           KeyCase{"1234", "1000", "none", {"1234", "1000", "       0"}}}) {
    const BookingKeys k = PadBookingNumbers(c.Administration, c.Journal, c.Booking);
    EXPECT_EQ(k.Administration, c.Expected.Administration);
    EXPECT_EQ(k.Journal, c.Expected.Journal);
    EXPECT_EQ(k.Entry, c.Expected.Entry);
  }
  EXPECT_THROW(PadBookingNumbers("1", "7A", "42"), std::invalid_argument);
}

TEST(ErpConsoleLinks, StatusHelpAndTheMissingAutomation) {
  EXPECT_EQ(FormsLinkStatus(12, 3), "012003");
  const std::string help = ErpLinkTypeHelp();
  EXPECT_EQ(help.substr(0, 30), "Link types:\r\n\r\nART=Artikel\r\nAS");
  EXPECT_NE(help.find("\r\nVKO=Verkooporder"), std::string::npos);
  Runtime rt;
  EXPECT_EQ(ErpLinkFieldHelp(rt, "db1;L1;c:\\doc.pdf"),
            "Database: db1\r\nUser ID: niet gevonden!\r\nPassword: \r\nLinkCode: L1\r\nDocumentpath: c:\\doc.pdf\r\n"
            "Description: \r\n");
  EXPECT_EQ(TestErpAutomation(rt).Failure, "not available on this platform");
}

}  // namespace
}  // namespace zorv::test
