// Starts or stops the PostgreSQL server the tests of one test program share
// (a CTest fixture, see postgres_fixture.cmake):
//   zorv_test_postgres start|stop <state file>
// A server that cannot start leaves its reason in the state file, so that
// the tests that need it fail with the reason and the others still run.
#include <fstream>
#include <iostream>
#include <string>

#include "peers/postgres_server.h"

int main(int argc, char** argv) {
  using zorv::test::PostgresServer;
  const std::string verb = argc == 3 ? argv[1] : "";
  std::string why;
  if (verb == "start") {
    auto server = PostgresServer::Start(zorv::test::kPostgresPassword, why);
    if (server && server->WriteState(argv[2])) return 0;
    std::ofstream(argv[2], std::ios::trunc) << zorv::test::kPostgresFailure << why << "\n";
  } else if (verb == "stop") {
    if (PostgresServer::StopByState(argv[2], why)) return 0;
  } else {
    std::cerr << "usage: zorv_test_postgres start|stop <state file>\n";
    return 2;
  }
  // The tests report what failed.
  std::cerr << why << "\n";
  return 0;
}
