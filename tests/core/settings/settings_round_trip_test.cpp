// Every key of every store, saved and read back in each storage mode.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <tuple>

#include "peers/postgres_server.h"
#include "platform/db/odbc_connection.h"
#include "settings_fixture.h"

namespace zorv::test {
namespace {

namespace fs = std::filesystem;

// Fills a store in one runtime, saves it, reads it through a second runtime and compares each key.
// The two share a home folder and, in the database modes, a connection, but no settings object, so
// values have to travel through storage. The fixture's SetUp must have set the connection string
// before Make builds a runtime for the case's mode. CheckRoundTrip then looks at which files
// exist, to prove that the store went where the mode sends it. File modes run one store a case,
// database modes four.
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

// Saves every key of a store and reads it back into a fresh process state.
void CheckRoundTrip(Mode mode, StoreId id, const std::function<std::unique_ptr<Runtime>()>& make) {
  SCOPED_TRACE(StoreInfoOf(id).component);
  auto writer = make();
  FillStore(*writer, id);
  EXPECT_EQ(SaveStore(*writer, writer->job, id).Failure, "");

  auto reader = make();
  ReadStore(*reader, reader->job, id);
  // The database holds the XML form too, so each mode but Ini counts here. A store that is not
  // xmlCapable stays an INI file even in Mode::Xml, and then no key may fall back to its default.
  const bool xmlForm = mode != Mode::Ini && StoreInfoOf(id).xmlCapable;
  for (const SettingDeclaration* d : StoreKeys(id)) {
    // List views' columns are not part of the XML form.
    const std::string expected =
        xmlForm && !CarriedInStorageXml(*d) ? std::string(d->defaultValue) : writer->settings.stored(*d);
    EXPECT_EQ(reader->settings.stored(*d), expected) << d->name;
  }

  // Where the store went.
  const std::string ini = StoreFile(*writer, id);
  const std::string xml = StoreXmlFile(*writer, id);
  // In the database modes xmlForm is true but mode is not Xml, so neither file may exist.
  EXPECT_EQ(fs::exists(ini), !xmlForm) << ini;
  EXPECT_EQ(fs::exists(xml), xmlForm && mode == Mode::Xml) << xml;
}

class StoreRoundTrip : public ::testing::TestWithParam<std::tuple<Mode, StoreId>> {
 protected:
  std::unique_ptr<Runtime> Make() {
    Mode mode = std::get<0>(GetParam());
    std::unique_ptr<Runtime> rt;
    if (mode == Mode::Ini) rt = MakeRuntime(home_);
    else if (mode == Mode::Xml) rt = MakeRuntime(home_, StorageMode::Xml);
    else rt = MakeRuntime(home_, StorageMode::Database, connection_);
    UseJobFiles(*rt);
    rt->job.identity.UserName = "alice";
    return rt;
  }

  void SetUp() override {
    Mode mode = std::get<0>(GetParam());
    UsePrivateOdbcConfig();
    if (mode == Mode::Sqlite) connection_ = "Provider=SQLite;Data Source=" + home_.file("settings.db");
    if (mode == Mode::Postgres) {
      std::string why;
      PostgresServer* server = SharedPostgres(why);
      // A fatal failure in SetUp keeps the test body from running, so a server that cannot be had
      // ends the case here, with the reason in why.
      ASSERT_NE(server, nullptr) << why;
      connection_ = server->AdoConnectionString();
      // Each case starts from an empty table.
      db::Connection c;
      c.open(server->OdbcConnectionString());
      // The "if exists" covers a server that has no such table yet. SQLite needs no such step, as
      // its file lies in the case's own home_.
      c.execute("drop table if exists scrivanedata");
    }
  }

  TempFolder home_;
  std::string connection_;
};

TEST_P(StoreRoundTrip, EveryKeyComesBack) {
  auto [mode, id] = GetParam();
  if (mode == Mode::Ini || mode == Mode::Xml) {
    CheckRoundTrip(mode, id, [this] { return Make(); });
    return;
  }
  // One server start for the four stores the table holds.
  for (StoreId store : {StoreId::FormLanguage, StoreId::Form, StoreId::Global, StoreId::FormNames})
    CheckRoundTrip(mode, store, [this] { return Make(); });
}

// Test names must be unique within an instantiation. Database cases leave out the store, as their
// parameter does not pick one: Sqlite with Global becomes SqliteAllStores.
std::string CaseName(const ::testing::TestParamInfo<std::tuple<Mode, StoreId>>& info) {
  const Mode mode = std::get<0>(info.param);
  if (mode == Mode::Sqlite || mode == Mode::Postgres) return ModeName(mode) + "AllStores";
  return ModeName(mode) + std::string(StoreInfoOf(std::get<1>(info.param)).component);
}

INSTANTIATE_TEST_SUITE_P(Files, StoreRoundTrip,
                         ::testing::Combine(::testing::Values(Mode::Ini, Mode::Xml),
                                            ::testing::Values(StoreId::FormLanguage, StoreId::Form,
                                                              StoreId::Global, StoreId::FormNames,
                                                              StoreId::UserPrinters, StoreId::SelectedForms)),
                         CaseName);
// The stores the table holds (the other two are always INI files).
INSTANTIATE_TEST_SUITE_P(Database, StoreRoundTrip,
                         ::testing::Combine(::testing::Values(Mode::Sqlite, Mode::Postgres),
                                            ::testing::Values(StoreId::Global)),
                         CaseName);

}  // namespace
}  // namespace zorv::test
