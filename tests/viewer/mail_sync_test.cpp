// The mail and contact copies against a real IMAP server (dovecot) and ERP
// tables on PostgreSQL.
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "peers/dovecot_peer.h"
#include "platform/db/odbc_connection.h"
#include "peers/postgres_server.h"
#include "peers/radicale_peer.h"
#include "test_support.h"
#include "viewer/mail_sync.h"
#include "viewer/mail_sync_names.h"
#include "platform/net/imap_folder.h"

namespace zorv::test {
namespace {

namespace fs = std::filesystem;

std::string Mail(const std::string& from, const std::string& id, const std::string& subject,
                 const std::string& attachment = "") {
  std::string head = "From: " + from + "\r\nTo: ann@x.org\r\nSubject: " + subject + "\r\nMessage-ID: <" + id +
                     ">\r\nMIME-Version: 1.0\r\n";
  if (attachment.empty()) return head + "Content-Type: text/plain\r\n\r\nHello from " + from + "\r\n";
  // The base64 text JVBERi0= decodes to the five bytes %PDF-, which the first test reads back from
  // the attachments folder. The br tag in the HTML body is what later shows up as a line break in
  // the Body column.
  return head +
         "Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\nContent-Type: text/html\r\n\r\n"
         "<html><body>Hello<br>World</body></html>\r\n--b\r\nContent-Type: application/pdf\r\n"
         "Content-Disposition: attachment; filename=\"" + attachment +
         "\"\r\nContent-Transfer-Encoding: base64\r\n\r\nJVBERi0=\r\n--b--\r\n";
}

// The IMAP server and the shared folder are members, so a test starts with its own, while the
// PostgreSQL server comes from SharedPostgres and is merely pointed to. Tests look at the tables
// through db_, a connection apart from the job's, and so see what the job committed and not just
// what it reports.
class MailSyncTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UsePrivateOdbcConfig();
    std::string why;
    server_ = SharedPostgres(why);
    // A fatal failure in SetUp makes gtest skip the test body, so no test goes on to use a null
    // server_.
    ASSERT_NE(server_, nullptr) << why;
    db_.open(server_->OdbcConnectionString());
    for (const char* sql :
         {"CREATE SCHEMA dbo",
          "CREATE TABLE dbo.OCPR (CardCode varchar(15), CntctCode integer, E_MailL varchar(100))",
          "CREATE TABLE dbo.OCRD (CardCode varchar(15), E_Mail varchar(100))",
          "CREATE TABLE dbo.OUSR (userid smallint, e_mail varchar(100))",
          "CREATE TABLE dbo.MVT_MAIL_SYNC (EntryID varchar(40), UserID integer, CardCode varchar(15), "
          "CntctCode integer, CntctDate varchar(20), Subject text, Body text)",
          "CREATE TABLE dbo.MVT_MAIL_SYNC_ATTACH (EntryID varchar(40), LineNum integer, FileName text)",
          "CREATE TABLE dbo.MVT_OCONTACTS (Code text, Name text, U_MVT_EntryID text, U_MVT_UserID text, "
          "U_MVT_Name text, U_MVT_Email text)",
          "INSERT INTO dbo.OCPR VALUES ('C100', 7, 'bob@erp.example')",
          // The same address at the partner: the contact person's row wins.
          "INSERT INTO dbo.OCRD VALUES ('C999', 'bob@erp.example'), ('C200', 'firm@erp.example')",
          "INSERT INTO dbo.OUSR VALUES (5, 'ann@x.org')"})
      db_.execute(sql);
    // The peer starts in its constructor, before SetUp runs, and keeps its error as text; this is
    // where a failed start stops the test.
    ASSERT_EQ(dovecot_.failure(), "");
  }

  // Describes a run for ann that would succeed as it stands. Tests change one thing, such as the
  // password or LastUpdate, to get the case they want.
  MailSyncJob Job(const std::string& password = "pw1") const {
    MailSyncJob job;
    job.Account.ImapUrl = dovecot_.Url();
    job.Account.User = "ann";
    job.Account.Password = password;
    job.Account.Address = "ann@x.org";
    job.ConnectionString = server_->AdoConnectionString();
    job.SharedFolder = shared_.path();
    // Zero lies before every arrival, so such a run considers the whole mailbox.
    job.LastUpdate = "0";
    job.Owner = "ann";
    job.Computer = "desk";
    return job;
  }

  // A count gives one row with a non-null value even for an empty table, which is why the first
  // cell is dereferenced unchecked.
  long long Count(const std::string& table) {
    return std::atoll(db_.query("SELECT count(*) FROM dbo." + table).rows[0][0]->c_str());
  }

  PostgresServer* server_ = nullptr;
  db::Connection db_;
  DovecotPeer dovecot_{{{"ann", "pw1"}}};
  TempFolder shared_;
};

TEST_F(MailSyncTest, KnownSendersBecomeRowsOnceWithNumberedAttachments) {
  ASSERT_EQ(dovecot_.Append("ann", "pw1",
                            {{Mail("bob@erp.example", "1@x", "It's one", "report.pdf"), "10-Dec-2026 09:00:00 +0000"},
                             {Mail("firm@erp.example", "2@x", "two", "report.pdf"), "11-Dec-2026 09:00:00 +0000"},
                             {Mail("stranger@else.example", "3@x", "three"), "12-Dec-2026 09:00:00 +0000"}}),
            "");
  // A wrong password writes nothing and keeps the stored time.
  MailSyncReport refused = SynchroniseMail(Job("wrong"));
  // The refused run comes first, while the table and the folder are still empty, so a zero count
  // and a missing XML file prove that it wrote nothing.
  EXPECT_NE(refused.Failure, "");
  EXPECT_EQ(refused.LastUpdate, "0");
  EXPECT_EQ(Count("MVT_MAIL_SYNC"), 0);
  EXPECT_FALSE(fs::exists(shared_.file("MVT_MAIL_SYNC.xml")));

  // A report.pdf of an earlier mail lies in the folder already.
  std::filesystem::create_directories(shared_.file("Attachments"));
  // With this name taken, the two mails that both carry report.pdf must end up as report(1).pdf
  // and report(2).pdf, and the old content must survive.
  WriteFile(shared_.file("Attachments/report.pdf"), "earlier");
  MailSyncReport first = SynchroniseMail(Job());
  ASSERT_EQ(first.Failure, "");
  // Three mails were appended, but the stranger's address is in neither partner table, which
  // leaves two rows.
  EXPECT_EQ(first.Rows.size(), 2u);
  EXPECT_EQ(Count("MVT_MAIL_SYNC"), 2);
  const db::DbResult rows = db_.query(
      "SELECT CardCode, CntctCode, UserID, Subject, Body, EntryID FROM dbo.MVT_MAIL_SYNC ORDER BY CardCode");
  EXPECT_EQ(rows.rows[0][0].value_or(""), "C100");
  EXPECT_EQ(rows.rows[0][1].value_or(""), "7");
  EXPECT_EQ(rows.rows[0][2].value_or(""), "5");
  EXPECT_EQ(rows.rows[0][3].value_or(""), "It's one");
  EXPECT_EQ(rows.rows[0][4].value_or(""), "Hello\r\nWorld");
  EXPECT_EQ(rows.rows[0][5].value_or(""), SyncKey("1@x"));
  EXPECT_EQ(rows.rows[1][0].value_or(""), "C200");
  // The firm's address is known for the partner but for no contact person, and the contact code is
  // then 0.
  EXPECT_EQ(rows.rows[1][1].value_or(""), "0");
  const db::DbResult files = db_.query("SELECT FileName, LineNum FROM dbo.MVT_MAIL_SYNC_ATTACH ORDER BY FileName");
  ASSERT_EQ(files.rows.size(), 2u);
  EXPECT_EQ(files.rows[0][0].value_or(""), shared_.file("Attachments/report(1).pdf"));
  EXPECT_EQ(files.rows[1][0].value_or(""), shared_.file("Attachments/report(2).pdf"));
  EXPECT_EQ(files.rows[0][1].value_or(""), "1");
  EXPECT_EQ(ReadFile(shared_.file("Attachments/report(2).pdf")), "%PDF-");
  EXPECT_EQ(ReadFile(shared_.file("Attachments/report.pdf")), "earlier");
  // The stored time is text, so it is parsed before the comparison. A lower bound is enough to
  // show that it moved on from "0".
  EXPECT_GT(ParseLastUpdate(first.LastUpdate), 46000);
  const std::string xml = ReadFile(shared_.file("MVT_MAIL_SYNC_ALL.xml"));
  EXPECT_NE(xml.find("<Subject>It's one</Subject>"), std::string::npos);
  EXPECT_NE(xml.find("<FileName>" + shared_.file("Attachments/report(1).pdf") + "</FileName>"), std::string::npos);

  // Again, and from "0" (ReSync): nothing twice, the XML files unchanged.
  for (const std::string& last : {first.LastUpdate, std::string("0")}) {
    MailSyncJob again = Job();
    // The two values test different guards. With the stored time the old mails are no longer later
    // than it; with "0" they are candidates again, and just the records already written can keep
    // them from being copied twice.
    again.LastUpdate = last;
    const MailSyncReport second = SynchroniseMail(again);
    EXPECT_EQ(second.Failure, "");
    EXPECT_TRUE(second.Rows.empty());
    EXPECT_EQ(ReadFile(shared_.file("MVT_MAIL_SYNC_ALL.xml")), xml);
  }
  EXPECT_EQ(Count("MVT_MAIL_SYNC"), 2);
  EXPECT_EQ(Count("MVT_MAIL_SYNC_ATTACH"), 2);
}

// A busy day: more mails on the stored time's day than one reply of
// arrival times may hold; only the later ones become rows, all stay unread.
TEST_F(MailSyncTest, ADayOfManyMailsCopiesTheLaterOnesAndLeavesThemUnread) {
  std::vector<ImapMail> mails;
  for (int i = 0; i < 150; ++i) {
    // Five minutes apart from midnight, appended in a mixed order.
    const int n = (i * 37) % 150;
    // Since 37 and 150 share no factor, i * 37 % 150 takes each value from 0 to 149 once: 0, 37,
    // 74, 111, 148, 35 and so on. UID order and arrival order therefore differ.
    char date[40];
    std::snprintf(date, sizeof date, "10-Dec-2026 %02d:%02d:00 +0000", n * 5 / 60, n * 5 % 60);
    mails.push_back({Mail("bob@erp.example", std::to_string(n) + "@busy", "busy " + std::to_string(n)), date});
  }
  ASSERT_EQ(dovecot_.Append("ann", "pw1", mails), "");
  MailSyncJob job = Job();
  // After the mail of 10:00 (n = 120): the 29 after it are new.
  job.LastUpdate = DayNumberText(DayNumberOf(net::ParseInternalDate("10-Dec-2026 10:00:00 +0000")));
  const MailSyncReport report = SynchroniseMail(job);
  ASSERT_EQ(report.Failure, "") << ::testing::PrintToString(report.Log);
  EXPECT_EQ(report.Rows.size(), 29u);
  EXPECT_EQ(Count("MVT_MAIL_SYNC"), 29);
  // Mail 121 arrived at 10:05 and is the first one past the limit, so it shows that the boundary
  // itself is right and not just the total.
  const db::DbResult first = db_.query("SELECT count(*) FROM dbo.MVT_MAIL_SYNC WHERE Subject = 'busy 121'");
  EXPECT_EQ(first.rows[0][0].value_or(""), "1");

  // A session of the test's own reads the flags after the job is done, so a Seen mark left by the
  // job's fetching would show here.
  net::TransferOptions options;
  options.User = "ann";
  options.Password = "pw1";
  net::ImapFolder folder(dovecot_.Url(), options);
  std::vector<net::ImapArrival> all;
  const Outcome opened = folder.Open();
  ASSERT_FALSE(opened.failed()) << opened.Failure;
  const Outcome listed = folder.Arrivals(0, all);
  ASSERT_FALSE(listed.failed()) << listed.Failure;
  ASSERT_EQ(all.size(), 150u);
  for (const net::ImapArrival& a : all) EXPECT_FALSE(a.Seen) << a.Uid;
  // Given a time, those after it in UID order, found in arrival order.
  const std::time_t midnight = net::ParseInternalDate("10-Dec-2026 00:00:00 +0000");
  // The limits give 150, 149, 137, 0 and 0 mails. Midnight itself leaves out mail 0, because equal
  // is not later; 01:02:30 falls between mail 12 at 01:00 and mail 13 at 01:05; the fourth is the
  // arrival of the last mail.
  for (const std::time_t after :
       {midnight - 1, midnight, midnight + 3600 + 150, midnight + 149 * 300, midnight + 86400}) {
    std::vector<net::ImapArrival> later;
    const Outcome read = folder.Arrivals(midnight, later, after);
    ASSERT_FALSE(read.failed()) << read.Failure;
    std::vector<unsigned long> expected, got;
    for (const net::ImapArrival& a : all)
      if (a.InternalDate > after) expected.push_back(a.Uid);
    for (const net::ImapArrival& a : later) got.push_back(a.Uid);
    EXPECT_EQ(got, expected) << after - midnight;
  }
}

TEST_F(MailSyncTest, AFailedInsertStopsWithoutMovingTheStoredTime) {
  ASSERT_EQ(dovecot_.Append("ann", "pw1", {{Mail("bob@erp.example", "9@x", "nine", "a.pdf"), "10-Dec-2026 09:00:00 +0000"}}),
            "");
  // The message row can still be inserted, but the row for its attachment cannot, so the job fails
  // halfway through one mail.
  db_.execute("DROP TABLE dbo.MVT_MAIL_SYNC_ATTACH");
  const MailSyncReport report = SynchroniseMail(Job());
  EXPECT_NE(report.Failure, "") << ::testing::PrintToString(report.Log);
  // The old time is handed back, so the next run meets this mail again. For that to work, neither
  // its row nor its file may remain from the failed attempt.
  EXPECT_EQ(report.LastUpdate, "0");
  EXPECT_EQ(Count("MVT_MAIL_SYNC"), 0);
  EXPECT_FALSE(fs::exists(shared_.file("Attachments/a.pdf")));
}

TEST_F(MailSyncTest, ContactsAreReplacedForTheUserOnly) {
  db_.execute("INSERT INTO dbo.MVT_OCONTACTS VALUES ('50001','50001','{old}','5','Old','old@x'), "
              "('60001','60001','{other}','6','Other','o@x')");
  // The address-book reading fails here (no server): the old rows stay.
  MailAccount account;
  // The port is a free one, so nothing answers there and the connection fails.
  account.CardDavUrl = "http://127.0.0.1:" + std::to_string(FreeTcpPort()) + "/ann/";
  account.Address = "ann@x.org";
  ContactSyncReport failed = SynchroniseContacts(account, server_->AdoConnectionString());
  EXPECT_NE(failed.Failure, "");
  // Both rows are still there, which means user 5's old contacts must not be deleted before the
  // address books have been read.
  EXPECT_EQ(Count("MVT_OCONTACTS"), 2);
  // Without an ERP user for the address nothing changes, and the log says why.
  account.Address = "nobody@x.org";
  ContactSyncReport unknown = SynchroniseContacts(account, server_->AdoConnectionString());
  EXPECT_FALSE(unknown.Replaced);
  ASSERT_FALSE(unknown.Log.empty());
  EXPECT_NE(unknown.Log[0].find("nobody@x.org"), std::string::npos);
  EXPECT_EQ(Count("MVT_OCONTACTS"), 2);
}

TEST_F(MailSyncTest, AddressBooksBecomeTheUsersContacts) {
  // User 5's old row has a code the new rows do not use, so it would show up as a third row if it
  // were not removed.
  db_.execute("INSERT INTO dbo.MVT_OCONTACTS VALUES ('50009','50009','{old}','5','Old','old@x'), "
              "('60001','60001','{other}','6','Other','o@x')");
  RadicalePeer radicale({{"ann", "pw1"}},
                        {{"ann", "work", "Work",
                          {"BEGIN:VCARD\r\nVERSION:3.0\r\nUID:ann-lee\r\nFN:Ann Lee\r\nN:Lee;Ann;;;\r\n"
                           "EMAIL:ann@lee.example\r\nEND:VCARD\r\n",
                           "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:team\r\nKIND:group\r\nFN:Sales team\r\n"
                           "END:VCARD\r\n"}}});
  ASSERT_EQ(radicale.failure(), "");
  MailAccount account;
  account.CardDavUrl = radicale.Home("ann");
  account.User = "ann";
  account.Password = "pw1";
  account.Address = "ann@x.org";
  const ContactSyncReport report = SynchroniseContacts(account, server_->AdoConnectionString());
  ASSERT_EQ(report.Failure, "");
  EXPECT_TRUE(report.Replaced);
  const db::DbResult rows = db_.query(
      "SELECT Code, Name, U_MVT_EntryID, U_MVT_UserID, U_MVT_Name, U_MVT_Email FROM dbo.MVT_OCONTACTS "
      "WHERE U_MVT_UserID = '5' ORDER BY Code");
  ASSERT_EQ(rows.rows.size(), 2u);
  // Code and Name hold the same number, and the entry id is the card's UID put through SyncKey,
  // just as for a mail's Message-ID.
  const std::vector<std::string> ann = {"50001", "50001", SyncKey("ann-lee"), "5", "Ann Lee", "ann@lee.example"};
  for (std::size_t i = 0; i < ann.size(); ++i) EXPECT_EQ(rows.rows[0][i].value_or(""), ann[i]);
  // A group card becomes a contact too, under its FN, although it has no address.
  EXPECT_EQ(rows.rows[1][4].value_or(""), "Sales team");
  EXPECT_EQ(Count("MVT_OCONTACTS"), 3);  // the other user's row stays
  ASSERT_EQ(report.Containers.size(), 2u);
  // The container entry pairs the book's display name with its number of cards, the group
  // included.
  EXPECT_EQ(report.Containers[1], std::make_pair(std::string("Work"), 2));
}

}  // namespace
}  // namespace zorv::test
