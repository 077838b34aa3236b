// A database that is down answers with a message of several lines indented
// by TABs; the job's status line, its detail line and its error row carry it
// as one line each.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "core/job/lookup_query.h"
#include "core/log/job_log.h"
#include "peers/postgres_server.h"
#include "test_support.h"

namespace zorv {
namespace {

TEST(DatabaseErrorLog, AStoppedServersMessageStaysInItsLines) {
  test::UsePrivateOdbcConfig();
  std::string why, connection;
  {
    auto server = test::PostgresServer::Start(test::kPostgresPassword, why);
    ASSERT_NE(server, nullptr) << why;
    connection = server->OdbcConnectionString();
  }  // the server stops here

  test::TempFolder home;
  Runtime rt;
  rt.folders.ProgramFolder = rt.folders.DataRoot = home.path() + "/";
  rt.log.EchoLostRecordsToStderr = false;
  rt.job.identity.UserName = "alice";
  std::string error;
  ASSERT_FALSE(RunLookupQuery(rt.job, connection, "SELECT 1", {}, error));
  // What the driver says of a server that is down: refused, over lines and TABs.
  ASSERT_NE(error.find("Connection refused"), std::string::npos) << error;
  ASSERT_NE(error.find('\t'), std::string::npos) << error;
  WriteDatabaseError(rt, rt.job, error, connection, "SELECT 1", "4", "1");

  std::istringstream log(test::ReadFile(LogQueueFile(rt)));
  std::vector<std::string> kinds, rows;
  for (std::string line; std::getline(log, line);) {
    ASSERT_TRUE(line.ends_with('\r')) << line;
    line.pop_back();
    kinds.push_back(line.substr(0, 1));
    if (line[0] == '3') {
      rows.push_back(line);
      EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 11) << line;
    } else {
      EXPECT_EQ(line.find('\t'), std::string::npos) << line;
    }
    if (line.starts_with("1- SQL error ")) {
      EXPECT_NE(line.find("Connection refused"), std::string::npos) << line;
    }
  }
  // Database, query and error: a status and a detail line each; then the row.
  EXPECT_EQ(kinds, (std::vector<std::string>{"1", "2", "1", "2", "1", "2", "3"}));
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_TRUE(rows[0].starts_with("384\t")) << rows[0];
  EXPECT_NE(rows[0].find("\tError: "), std::string::npos) << rows[0];
}

}  // namespace
}  // namespace zorv
