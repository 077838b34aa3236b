// The job history: monthly tables, database log rows, the ERP delivery
// status and the console's job list archive.
#include "core/log/job_history.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "core/log/job_list_archive.h"
#include "core/log/job_log.h"
#include "peers/postgres_server.h"
#include "platform/db/connection_string.h"
#include "platform/db/odbc_connection.h"
#include "settings_fixture.h"

namespace zorv::test {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    lines.push_back(l);
  }
  return lines;
}

TEST(DbJobLogRow, FieldsOfAMainLogRow) {
  struct Case {
    const char* record;
    const char* form;
    const char* language;
    const char* computer;
    const char* pages;
  } cases[] = {
      {"52\tnow\talice\tALL/EN\tinfo\t0\ts\ta\tSent\t\\\\PC1\ttmp\tACME", "", "EN", "PC1", "1"},
      {"55\tnow\talice\t07/FR\tinfo\t3\ts\ta\tSent\tPC2\ttmp\tACME", "07", "FR", "PC2", "3"},
      {"84\tnow\talice\tALL\tinfo\t-\ts\ta\tError\t\\\\SRV\\\\PC3\ttmp\t", "", "", "SRVPC3", "-"},
      {"90", "", "", "", ""},
  };
  for (const auto& c : cases) {
    DbJobLogRow r = DbJobLogRowOf("ACME", c.record);
    EXPECT_EQ(r.Form, c.form) << c.record;
    EXPECT_EQ(r.Language, c.language) << c.record;
    EXPECT_EQ(r.ComputerName, c.computer) << c.record;
    EXPECT_EQ(r.Pages, c.pages) << c.record;
  }
  DbJobLogRow r = DbJobLogRowOf("Co", "52\tnow\to'neil\t01/EN\tit's\t1\tsub\tattn\tst\tpc\tfile\tcompany");
  EXPECT_EQ(r.Company, "Co");
  EXPECT_EQ(r.LogType, "52");
  EXPECT_EQ(r.UserName, "o'neil");
  EXPECT_EQ(r.Description, "it's");
  EXPECT_EQ(r.Subject, "sub");
  EXPECT_EQ(r.Attn, "attn");
  EXPECT_EQ(r.Status, "st");
  EXPECT_EQ(r.FilePath, "file");
  EXPECT_EQ(r.Extra, "company");
}

class MonthlyTables : public ::testing::Test {
 protected:
  void SetUp() override {
    rt = MakeRuntime(home);
    rt->settings.setChecked(S::UseClientViewers_Checked, true);
    rt->settings.set(S::UserPath_Text, home.file("userdata"));
    rt->job.identity.UserName = rt->job.identity.VariablesOwner = "alice";
    rt->job.identity.JobTime = LocalTime(2026, 6, 15, 12, 0, 0, 0);
  }
  std::string Month() const { return home.file("userdata/ALL/log202606.txt"); }
  TempFolder home;
  std::unique_ptr<Runtime> rt;
};

TEST_F(MonthlyTables, OneHeaderThenEveryRow) {
  fs::create_directories(home.file("userdata/ALL"));
  WriteLog(*rt, "52\tnow\talice\t01/EN\tbob@x.com\t1\tsub\t\tSent\tPC1\t", LogRecord);
  WriteLog(*rt, "not a row", LogNormal);
  WriteLog(*rt, "55\tnow\talice\t01/EN\t+49 30 1\t2\tsub\t\tSent\tPC1\t", LogRecord);
  for (const std::string& file : {Month(), home.file("userdata/ALL/logall.txt")}) {
    auto lines = Lines(ReadFile(file));
    ASSERT_EQ(lines.size(), 3u) << file;
    EXPECT_EQ(lines[0], MonthlyJobTableHeader());
    EXPECT_EQ(lines[1], "52\tnow\talice\t01/EN\tbob@x.com\t1\tsub\t\tSent\tPC1\t\t");
    EXPECT_TRUE(lines[2].starts_with("55\t"));
  }
  EXPECT_NE(ReadFile(Month()).find("\r\n"), std::string::npos);
}

TEST_F(MonthlyTables, NotWrittenWithoutTheAllFolder) {
  WriteLog(*rt, "52\tnow\talice\t01/EN\tbob@x.com", LogRecord);
  EXPECT_FALSE(fs::exists(home.file("userdata/ALL")));
  EXPECT_TRUE(fs::exists(home.file("userdata/alice/log.txt")));
}

TEST_F(MonthlyTables, JobsOpeningAMonthTogetherWriteOneHeader) {
  fs::create_directories(home.file("userdata/ALL"));
  std::vector<pid_t> children;
  for (int p = 0; p < 4; ++p) {
    pid_t pid = fork();
    if (pid == 0) {
      for (int i = 0; i < 25; ++i) WriteMonthlyJobTables(*rt, rt->job.identity.JobTime, "52\tjob " + std::to_string(p));
      _exit(0);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) waitpid(pid, nullptr, 0);
  auto lines = Lines(ReadFile(Month()));
  ASSERT_EQ(lines.size(), 101u);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), MonthlyJobTableHeader()), 1);
  EXPECT_EQ(lines[0], MonthlyJobTableHeader());
}

class DbJobLog : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    UsePrivateOdbcConfig();
    if (GetParam() == "sqlite") {
      connection_ = "Provider=SQLite;Data Source=" + home_.file("settings.db");
    } else {
      std::string why;
      server_ = SharedPostgres(why);
      ASSERT_NE(server_, nullptr) << why;
      connection_ = server_->AdoConnectionString();
    }
    rt_ = MakeRuntime(home_, StorageMode::Database, connection_);
    rt_->settings.set(S::CompanyBase_Text, "ACME");
    Db().execute(
        "CREATE TABLE scrivanelog (company varchar(50), logtype smallint, submitted timestamp, "
        "username varchar(160), computername varchar(160), form varchar(3), language varchar(2), description text, "
        "pages varchar(10), subject varchar(160), attn varchar(160), status varchar(100), filepath varchar(160), "
        "extra varchar(160))");
  }
  db::Connection& Db() {
    if (!db_.isOpen()) db_.open(db::OdbcConnectionString(connection_));
    return db_;
  }
  TempFolder home_;
  std::string connection_;
  PostgresServer* server_ = nullptr;
  std::unique_ptr<Runtime> rt_;
  db::Connection db_;
};

TEST_P(DbJobLog, MainLogRowsBecomeTableRows) {
  WriteLog(*rt_, "52\tnow\to'neil\tALL/EN\tit's \"quoted\"\t0\tsub\t\tSent\t\\\\PC1\ttmp.eml", LogRecord);
  WriteLog(*rt_, "a status line", LogNormal);
  WriteLog(*rt_, "55\tnow\talice\t07/FR\tfax\t2\tsub\tattn\tSent\tPC2\t", LogRecord);
  db::DbResult r = Db().query(
      "select company, logtype, username, computername, form, language, description, pages, extra, "
      "submitted from scrivanelog order by logtype");
  ASSERT_EQ(r.rows.size(), 2u);
  const auto& row = r.rows[0];
  const std::vector<std::string> want{"ACME", "52", "o'neil", "PC1", "", "EN", "it's \"quoted\"", "1", "ACME"};
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(row[i].value_or("NULL"), want[i]) << r.columns[i];
  EXPECT_TRUE(row[9].has_value());  // the server's time
  EXPECT_EQ(r.rows[1][4].value_or(""), "07");
  EXPECT_EQ(r.rows[1][7].value_or(""), "2");
}

TEST_P(DbJobLog, AFailureLeavesTheLogLine) {
  Db().execute("DROP TABLE scrivanelog");
  EXPECT_TRUE(WriteDbJobLog(*rt_, "3", "52\tnow\talice").failed());
  WriteLog(*rt_, "52\tnow\talice", LogRecord);
  EXPECT_EQ(LogCount(*rt_, "352\tnow\talice"), 1);
  EXPECT_FALSE(WriteDbJobLog(*rt_, "2", "not stored").failed());
}

INSTANTIATE_TEST_SUITE_P(Databases, DbJobLog, ::testing::Values("sqlite", "postgres"));

TEST(ErpDeliveryStatus, RowInTheDboSchema) {
  UsePrivateOdbcConfig();
  std::string why;
  PostgresServer* server = SharedPostgres(why);
  ASSERT_NE(server, nullptr) << why;
  db::Connection c;
  c.open(server->OdbcConnectionString());
  c.execute("CREATE SCHEMA dbo");
  c.execute("CREATE TABLE dbo.ousr (userid integer, user_code varchar(20))");
  c.execute("INSERT INTO dbo.ousr VALUES (17, 'ALI'), (18, 'BOB')");
  c.execute(
      "CREATE TABLE dbo.mvt_delstatus (LogType integer, DelDate varchar(30), UserID integer, Form varchar(2), "
      "FormName varchar(60), DelType varchar(160), Status varchar(100), CardCode varchar(30), DocNum integer)");

  TempFolder home;
  auto rt = MakeRuntime(home);
  rt->brand.BrandMode = BrandKind::Erp;
  rt->settings.set(S::ConnectionString_Text, server->AdoConnectionString());
  rt->job.identity.UserName = rt->job.identity.VariablesOwner = rt->job.identity.JobOwnerLower = "alice";
  rt->users.Rows.push_back({});
  rt->users.Rows.back().UserName = "alice";
  rt->users.Rows.back().Domain = "  ALI ";
  rt->job.identity.JobTime = LocalTime(2026, 3, 4, 5, 6, 7, 89);
  ASSERT_FALSE(WriteErpDeliveryStatus(*rt, rt->job, "52\tnow\talice\t07/EN\t bob@x.com \t1\ts\t\tSent \"ok\"\tPC1\t").failed());

  db::DbResult r = c.query("select LogType, DelDate, UserID, Form, DelType, Status, DocNum from dbo.mvt_delstatus");
  ASSERT_EQ(r.rows.size(), 1u);
  const std::vector<std::string> want{"52", "2026-03-04 05:06:07.089", "17", "07", "bob@x.com", "Sent ok", "0"};
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(r.rows[0][i].value_or("NULL"), want[i]) << r.columns[i];

  // A user the ERP does not know gives no row.
  rt->users.Rows.back().Domain = "nobody' OR '1'='1";
  ASSERT_FALSE(WriteErpDeliveryStatus(*rt, rt->job, "52\tnow").failed());
  EXPECT_EQ(c.query("select LogType from dbo.mvt_delstatus").rows.size(), 1u);
}

TEST(JobListArchive, RecordsSplitIntoElevenColumns) {
  struct Case {
    const char* record;
    int icon;
    std::vector<std::string> first, last;  // the first three and the last two columns
  } cases[] = {
      {"52", 52, {"", "", ""}, {"", ""}},
      {"52\t", 52, {"", "", ""}, {"", ""}},
      {"x\ta\t\tc", -1, {"a", "", "c"}, {"", ""}},
      {"91\t1\t2\t3\t4\t5\t6\t7\t8\t9\t10\tACME\textra\tmore", 91, {"1", "2", "3"}, {"10", "ACME"}},
      {"55\t\t\t\t\t\t\t\t\t\t\t", 55, {"", "", ""}, {"", ""}},
  };
  for (const Case& c : cases) {
    JobListModel model;
    model.AddRecord(c.record);
    const JobListRow& row = model.Rows.at(0);
    EXPECT_EQ(row.Icon, c.icon) << c.record;
    ASSERT_EQ(row.Columns.size(), kJobListColumns) << c.record;
    EXPECT_EQ(std::vector<std::string>(row.Columns.begin(), row.Columns.begin() + 3), c.first) << c.record;
    EXPECT_EQ(std::vector<std::string>(row.Columns.end() - 2, row.Columns.end()), c.last) << c.record;
  }
}

TEST(JobListArchive, CountersFromTheArchive) {
  TempFolder home;
  const std::string path = home.file("zorvlogall.txt");
  WriteFile(path,
            "52\tnow\talice\t01/EN\tbob@x.com\t1\ts\t\tSent\tPC1\t\tACME\r\n"
            "55\tnow\talice\t01/EN\t+4930\t1\ts\t\tSent\tPC1\t\t\r\n"
            "55\tnow\talice\t01/EN\t+4931\t1\ts\t\tSent\tPC1\t\t\r\n"
            "84\tnow\talice\tALL\tCannot\t-\ts\t\tError\tPC1\t\t\r\n"
            "x\tnot a number\n"
            "76\tnothing\r\n");
  JobListModel model;
  model.AddRecord("48\tstale");
  ASSERT_TRUE(LoadJobLog(path, model));
  ASSERT_EQ(model.Rows.size(), 6u);
  EXPECT_EQ(model.Counters.Email, 1);
  EXPECT_EQ(model.Counters.Fax, 2);
  EXPECT_EQ(model.Counters.Error, 1);
  EXPECT_EQ(model.Counters.Print, 0);
  EXPECT_TRUE(model.CanClear);
  EXPECT_EQ(model.Rows[4].Icon, -1);
  EXPECT_EQ(model.Rows[4].Columns[0], "not a number");
  EXPECT_EQ(model.Rows[0].Columns.size(), kJobListColumns);
  EXPECT_EQ(model.Rows[0].Columns[10], "ACME");

  // Saved and loaded again, the list is the same.
  SaveJobLog(home.file("again.txt"), model);
  JobListModel again;
  ASSERT_TRUE(LoadJobLog(home.file("again.txt"), again));
  ASSERT_EQ(again.Rows.size(), model.Rows.size());
  for (std::size_t i = 0; i < model.Rows.size(); ++i) EXPECT_EQ(again.Rows[i].Columns, model.Rows[i].Columns);
  EXPECT_TRUE(ReadFile(home.file("again.txt")).starts_with("52\tnow\talice\t01/EN\tbob@x.com\t1\ts\t\tSent\tPC1\t\tACME\r\n"));

  // No archive: the list stays as it was.
  EXPECT_FALSE(LoadJobLog(home.file("missing.txt"), again));
  EXPECT_EQ(again.Rows.size(), 6u);
}

TEST(JobListArchive, ChannelOfEachCode) {
  const std::pair<int, JobChannel> cases[] = {
      {17, JobChannel::Print}, {34, JobChannel::Print},   {48, JobChannel::Print},   {116, JobChannel::Print},
      {42, JobChannel::Voice}, {52, JobChannel::Email},   {55, JobChannel::Fax},     {77, JobChannel::Archive},
      {91, JobChannel::Archive}, {90, JobChannel::Xml},   {92, JobChannel::Sms},     {76, JobChannel::None},
      {95, JobChannel::None},  {84, JobChannel::Error},   {98, JobChannel::Error},   {110, JobChannel::Error},
      {114, JobChannel::Error},
  };
  for (const auto& [code, channel] : cases) EXPECT_EQ(ChannelOfRecordCode(code), channel) << code;
}

}  // namespace
}  // namespace zorv::test
