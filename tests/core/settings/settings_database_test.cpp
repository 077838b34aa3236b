// Database storage mode on the embedded SQLite driver and on PostgreSQL.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/settings/settings_database.h"
#include "peers/postgres_server.h"
#include "platform/db/connection_string.h"
#include "platform/db/odbc_connection.h"
#include "settings_fixture.h"

namespace zorv::test {
namespace {

namespace fs = std::filesystem;

TEST(SettingsPartName, FromFileNames) {
  const std::pair<const char*, const char*> cases[] = {
      {"/srv/zorvdata/scrivanezorv.xml", "base"},
      {"/srv/zorvdata/scrivanezorvforms.xml", "forms"},
      {"/srv/zorvdata1/scrivanezorvform07FR.xml", "form07fr"},
      {"C:\\zorv\\zorvdata\\scrivanezorvusers.xml", "users"},
      {"scrivanezorvcolours12.xml", "colours12"},
      {"scrivanezorvcompany.xml", "company"},
  };
  for (const auto& [file, part] : cases) EXPECT_EQ(SettingsPartName(file, "scrivanezorv"), part) << file;
  EXPECT_EQ(SettingsPartName("/x/mervoltform01EN.xml", "mervolt"), "form01en");
}

class SettingsDatabaseTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    UsePrivateOdbcConfig();
    if (GetParam() == "sqlite") {
      connection_ = "Provider=SQLite;Data Source=" + home_.file("settings.db");
      odbc_ = db::OdbcConnectionString(connection_);
    } else {
      std::string why;
      server_ = SharedPostgres(why);
      ASSERT_NE(server_, nullptr) << why;
      connection_ = server_->AdoConnectionString();
      odbc_ = server_->OdbcConnectionString();
      db::Connection c;
      c.open(odbc_);
      c.execute("drop table if exists scrivanedata");
    }
    rt_ = Make();
  }

  std::unique_ptr<Runtime> Make() {
    auto rt = MakeRuntime(home_, StorageMode::Database, connection_);
    UseJobFiles(*rt);
    rt->job.identity.UserName = "alice";
    return rt;
  }

  db::DbResult Rows(const std::string& part) {
    db::Connection c;
    c.open(odbc_);
    return c.query("select company, doctype, data from scrivanedata where part = ? order by company", {part});
  }

  TempFolder home_;
  std::string connection_, odbc_;
  PostgresServer* server_ = nullptr;
  std::unique_ptr<Runtime> rt_;
};

TEST_P(SettingsDatabaseTest, SavingTwiceLeavesOneRow) {
  rt_->settings.set(S::SMTPHost_Text, "first");
  EXPECT_EQ(SaveGlobalSettings(*rt_).Failure, "");
  rt_->settings.set(S::SMTPHost_Text, "second");
  EXPECT_EQ(SaveGlobalSettings(*rt_).Failure, "");
  db::DbResult rows = Rows("base");
  ASSERT_EQ(rows.rows.size(), 1u);
  EXPECT_EQ(rows.rows[0][1].value_or("NULL"), "");  // the global store is the same for both data sets
  EXPECT_NE(rows.rows[0][2].value_or("").find("<SMTPHost_Text>second</SMTPHost_Text>"), std::string::npos);

  // Form stores carry their data set.
  SaveFormSettings(*rt_, rt_->job);
  rt_->DataSetFolder = "zorvdata1";
  SetFormStoreFiles(*rt_, "01", "EN");
  SaveFormSettings(*rt_, rt_->job);
  rows = Rows("form01");
  ASSERT_EQ(rows.rows.size(), 2u);
  EXPECT_NE(rows.rows[0][1], rows.rows[1][1]);
}

TEST_P(SettingsDatabaseTest, CompaniesFallBackToTheSharedRow) {
  const std::string company = "O'Brien & S\xC3\xB6hne; --";
  rt_->settings.set(S::EmailTO_Text, "shared@example.com");
  SaveFormSettings(*rt_, rt_->job);  // no company: the row shared by all

  auto reader = Make();
  reader->settings.set(S::CompanyBase_Text, company);
  ReadFormSettings(*reader, reader->job);
  EXPECT_EQ(reader->settings.text(S::EmailTO_Text), "shared@example.com");

  auto writer = Make();
  writer->settings.set(S::CompanyBase_Text, company);
  writer->settings.set(S::EmailTO_Text, "own@example.com");
  EXPECT_EQ(SaveFormSettings(*writer, writer->job).Failure, "");
  ASSERT_EQ(Rows("form01").rows.size(), 2u);
  EXPECT_EQ(Rows("form01").rows[1][0].value_or(""), company);

  reader->settings.set(S::CompanyBase_Text, "Other");
  ReadFormSettings(*reader, reader->job);
  EXPECT_EQ(reader->settings.text(S::EmailTO_Text), "shared@example.com");
  reader->settings.set(S::CompanyBase_Text, company);
  ReadFormSettings(*reader, reader->job);
  EXPECT_EQ(reader->settings.text(S::EmailTO_Text), "own@example.com");
}

TEST_P(SettingsDatabaseTest, EmptyCompanyIsTheFirstOfTheList) {
  rt_->settings.setLines(S::CompanyBase_Items, {"Alpha", "Beta"});
  rt_->settings.set(S::SMTPHost_Text, "alpha-mail");
  SaveGlobalSettings(*rt_);
  EXPECT_EQ(rt_->settings.text(S::CompanyBase_Text), "Alpha");
  EXPECT_EQ(Rows("base").rows.at(0)[0].value_or(""), "Alpha");
}

TEST_P(SettingsDatabaseTest, WithoutARowTheXmlFileIsRead) {
  // A database whose settings are still in files.
  auto files = MakeRuntime(home_, StorageMode::Xml);
  files->settings.set(S::SMTPHost_Text, "from-file");
  SaveGlobalSettings(*files);
  ReadGlobalSettings(*rt_, rt_->job);
  EXPECT_EQ(rt_->settings.text(S::SMTPHost_Text), "from-file");
  // The first save puts them in the table and retires the file.
  SaveGlobalSettings(*rt_);
  EXPECT_FALSE(fs::exists(StoreXmlFile(*rt_, StoreId::Global)));
  EXPECT_TRUE(fs::exists(home_.path() + "/zorvdata/Backup/scrivanezorv.xml"));
  auto again = Make();
  ReadGlobalSettings(*again, again->job);
  EXPECT_EQ(again->settings.text(S::SMTPHost_Text), "from-file");
}

INSTANTIATE_TEST_SUITE_P(Drivers, SettingsDatabaseTest, ::testing::Values("sqlite", "postgres"));

// PostgreSQL enforces the column lengths of the table.
using SettingsDatabasePostgres = SettingsDatabaseTest;
TEST_P(SettingsDatabasePostgres, TooLongCompanyIsAFailureNotACrash) {
  rt_->settings.set(S::CompanyBase_Text, std::string(40, 'c'));
  const Outcome saved = SaveGlobalSettings(*rt_);
  EXPECT_TRUE(saved.failed());
  EXPECT_EQ(saved.Failure.find(server_->password()), std::string::npos);
}
INSTANTIATE_TEST_SUITE_P(Drivers, SettingsDatabasePostgres, ::testing::Values("postgres"));

// An unreachable settings database: the files are read, the failure is
// logged and returned, and neither the log nor the message shows the password.
TEST(SettingsDatabaseDown, FallsBackToFilesAndKeepsThePasswordSecret) {
  UsePrivateOdbcConfig();
  TempFolder home;
  const std::string password = "Very-Secret-9";
  auto rt = MakeRuntime(home, StorageMode::Database,
                        "Provider=PostgreSQL;Data Source=127.0.0.1,1;Initial Catalog=x;User ID=zorv;Password=" + password);
  rt->job.identity.UserName = "alice";
  rt->settings.setValue(S::LogLevel_Value, 5);
  WriteFile(home.path() + "/zorvdata/scrivanezorv.xml",
            "<?xml version=\"1.0\"?>\r\n<Configuration>\r\n  <SMTPHost_Text>xml-file</SMTPHost_Text>\r\n</Configuration>\r\n");
  const Outcome read = ReadGlobalSettings(*rt, rt->job);
  EXPECT_EQ(rt->settings.text(S::SMTPHost_Text), "xml-file");
  EXPECT_TRUE(read.failed());
  EXPECT_EQ(read.Failure.find(password), std::string::npos);

  // Saving fails, and the files stay where they are.
  const Outcome saved = SaveGlobalSettings(*rt);
  EXPECT_TRUE(saved.failed());
  EXPECT_EQ(saved.Failure.find(password), std::string::npos);
  EXPECT_TRUE(fs::exists(home.path() + "/zorvdata/scrivanezorv.xml"));
  const std::string log = ReadFile(home.path() + "/zorvlog/log.txt");
  EXPECT_NE(log.find("Read global settings"), std::string::npos);
  EXPECT_EQ(log.find(password), std::string::npos);
  EXPECT_EQ(log.find("Data Source"), std::string::npos);
}

}  // namespace
}  // namespace zorv::test
