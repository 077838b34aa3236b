// A private PostgreSQL server on loopback for the database tests, started
// from Debian's packages, and a private ODBC driver registration so that the
// tests neither depend on /etc/odbcinst.ini nor let psqlODBC write log files.
//
// Under ctest one server serves all tests of a test program: a fixture
// (zorv_test_postgres, see postgres_fixture.cmake) starts it before the
// program's first test and stops it after the last, and names its state file
// in ZORV_TEST_POSTGRES. A test program run by hand starts a server of its own.
// Either way each test works in a database of its own.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace zorv::test {

// The password of the user "postgres" for TCP logins.
inline constexpr const char* kPostgresPassword = "pg'secret;42";
// The first line of a state file of a server that did not start, before why.
inline constexpr const char* kPostgresFailure = "not started: ";

// Registers the SQLite3 and PostgreSQL drivers in a folder of the test's own
// (once per process) and points unixODBC at it.
void UsePrivateOdbcConfig();

class PostgresServer {
 public:
  // Starts a server whose user "postgres" has `password` for TCP logins.
  // Returns nullptr with `why` set when the server cannot be started.
  static std::unique_ptr<PostgresServer> Start(const std::string& password, std::string& why);
  // The server a state file names (written by WriteState); it keeps running
  // when this object goes.
  static std::unique_ptr<PostgresServer> Attach(const std::string& stateFile, std::string& why);
  // Stops the server a state file names and removes its folder and the file.
  static bool StopByState(const std::string& stateFile, std::string& why);
  ~PostgresServer();
  PostgresServer(const PostgresServer&) = delete;
  PostgresServer& operator=(const PostgresServer&) = delete;

  // Records the running server in a state file and leaves it running.
  bool WriteState(const std::string& stateFile);

  int port() const { return port_; }
  const std::string& password() const { return password_; }
  // The database the connection strings name ("postgres" until one is chosen).
  const std::string& database() const { return database_; }
  void UseDatabase(const std::string& name) { database_ = name; }

  std::string OdbcConnectionString(const std::string& password) const;
  std::string OdbcConnectionString() const { return OdbcConnectionString(password_); }
  // The same server in the ADO form that administrators write.
  std::string AdoConnectionString() const;

 private:
  PostgresServer() = default;
  int Run(std::vector<std::string> args) const;

  std::string bin_;
  std::string dir_;
  std::string password_;
  std::string database_ = "postgres";
  int port_ = 0;
  bool running_ = false;  // started by this object, stopped with it
  bool keep_ = false;     // the folder stays (for its logs, or for others)
};

// The server of this test program with a fresh database for the running
// test (made on the test's first call), or nullptr with `why` set.
PostgresServer* SharedPostgres(std::string& why);

}  // namespace zorv::test
