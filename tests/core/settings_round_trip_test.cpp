// Every key of every store, saved and read back in each storage mode.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <tuple>

#include "peers/postgres_server.h"
#include "platform/db/odbc_connection.h"
#include "settings_fixture.h"

namespace zorv::test {
namespace {

namespace fs = std::filesystem;

enum class Mode { Ini, Xml, Sqlite, Postgres };

std::string ModeName(Mode m) {
  switch (m) {
    case Mode::Ini: return "Ini";
    case Mode::Xml: return "Xml";
    case Mode::Sqlite: return "Sqlite";
    case Mode::Postgres: return "Postgres";
  }
  return "";
}

class StoreRoundTrip : public ::testing::TestWithParam<std::tuple<Mode, StoreId>> {
 protected:
  std::unique_ptr<Runtime> Make() {
    auto [mode, id] = GetParam();
    std::unique_ptr<Runtime> rt;
    if (mode == Mode::Ini) rt = MakeRuntime(home_);
    else if (mode == Mode::Xml) rt = MakeRuntime(home_, StorageMode::Xml);
    else rt = MakeRuntime(home_, StorageMode::Database, connection_);
    UseJobFiles(*rt);
    rt->job.identity.UserName = "alice";
    return rt;
  }

  void SetUp() override {
    auto [mode, id] = GetParam();
    UsePrivateOdbcConfig();
    if (mode == Mode::Sqlite) connection_ = "Provider=SQLite;Data Source=" + home_.file("settings.db");
    if (mode == Mode::Postgres) {
      std::string why;
      PostgresServer* server = SharedPostgres(why);
      ASSERT_NE(server, nullptr) << why;
      connection_ = server->AdoConnectionString();
      // Each case starts from an empty table.
      db::Connection c;
      c.open(server->OdbcConnectionString());
      c.execute("drop table if exists scrivanedata");
    }
  }

  TempFolder home_;
  std::string connection_;
};

TEST_P(StoreRoundTrip, EveryKeyComesBack) {
  auto [mode, id] = GetParam();
  auto writer = Make();
  FillStore(*writer, id);
  SaveStore(*writer, id);
  EXPECT_EQ(writer->LastErrorText, "");

  auto reader = Make();
  ReadStore(*reader, id);
  const bool xmlForm = mode != Mode::Ini && StoreInfoOf(id).xmlCapable;
  for (const SettingDeclaration* d : StoreKeys(id)) {
    // List views' columns are not part of the XML form.
    const std::string expected =
        xmlForm && !CarriedInStorageXml(*d) ? std::string(d->defaultValue) : writer->settings.text(d->name);
    EXPECT_EQ(reader->settings.text(d->name), expected) << d->name;
  }

  // Where the store went.
  const std::string ini = StoreFile(*writer, id);
  const std::string xml = StoreXmlFile(*writer, id);
  EXPECT_EQ(fs::exists(ini), !xmlForm) << ini;
  EXPECT_EQ(fs::exists(xml), xmlForm && mode == Mode::Xml) << xml;
}

std::string CaseName(const ::testing::TestParamInfo<std::tuple<Mode, StoreId>>& info) {
  return ModeName(std::get<0>(info.param)) + std::string(StoreInfoOf(std::get<1>(info.param)).component);
}

INSTANTIATE_TEST_SUITE_P(AllStores, StoreRoundTrip,
                         ::testing::Combine(::testing::Values(Mode::Ini, Mode::Xml, Mode::Sqlite, Mode::Postgres),
                                            ::testing::Values(StoreId::FormLanguage, StoreId::Form,
                                                              StoreId::Global, StoreId::FormNames,
                                                              StoreId::UserPrinters, StoreId::SelectedForms)),
                         CaseName);

}  // namespace
}  // namespace zorv::test
