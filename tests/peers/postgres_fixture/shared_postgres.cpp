// The server of a test program and a database for each of its tests.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <functional>

#include "peers/postgres_server.h"
#include "platform/db/odbc_connection.h"

namespace zorv::test {
namespace {

// "t<pid>_<hash>_<test name>" in the letters PostgreSQL takes unquoted,
// within its 63 characters.
std::string DatabaseName(const ::testing::TestInfo& test) {
  const std::string full = std::string(test.test_suite_name()) + "." + test.name();
  // The process id keeps programs on one server apart. The hash separates tests whose names become
  // equal once lowercased, stripped of punctuation or cut at 63 characters.
  std::string name = "t" + std::to_string(::getpid()) + "_" + std::to_string(std::hash<std::string>{}(full) % 1000000) + "_";
  for (char c : full) {
    if (name.size() >= 63) break;
    name += std::isalnum(static_cast<unsigned char>(c)) ? static_cast<char>(std::tolower(static_cast<unsigned char>(c))) : '_';
  }
  return name;
}

}  // namespace

PostgresServer* SharedPostgres(std::string& why) {
  static std::string reason;
  // Initialised once per program, so a failed start is not repeated: later calls return null with
  // the same stored reason. An empty variable counts as unset, and then the program starts its own
  // server.
  static std::unique_ptr<PostgresServer> server = [] {
    UsePrivateOdbcConfig();
    const char* state = std::getenv("ZORV_TEST_POSTGRES");
    return state && *state ? PostgresServer::Attach(state, reason) : PostgresServer::Start(kPostgresPassword, reason);
  }();
  why = reason;
  if (!server) return nullptr;
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  // Outside a running test there is no test info, and the standard database serves.
  const std::string name = test ? DatabaseName(*test) : std::string("postgres");
  // A second call within the same test finds its database already selected and creates nothing.
  if (name != server->database()) {
    try {
      // The new database cannot be connected to before it exists, so it is created from
      // "postgres".
      server->UseDatabase("postgres");
      db::Connection admin;
      admin.open(server->OdbcConnectionString());
      admin.execute("create database " + name);
      server->UseDatabase(name);
    } catch (const db::DbError& e) {
      why = std::string("cannot make the test's database: ") + e.what();
      return nullptr;
    }
  }
  return server.get();
}

}  // namespace zorv::test
