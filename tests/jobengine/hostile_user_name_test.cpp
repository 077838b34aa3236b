// A user name with line breaks and TABs, as the port program hands it to a
// job process: the job's log holds the job's own lines and rows only.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "analysis_fixture.h"
#include "common/process/process_runner.h"
#include "test_support.h"

namespace zorv {
namespace {

namespace fs = std::filesystem;

TEST(HostileUserName, TheLogParsesIntoTheJobsOwnRows) {
  test::TempFolder home, spool;
  test::WriteSettingsIni(home.file("zorvdata/scrivanezorv.ini"), {{"LogLevel.Value", "5"}});
  // Started as root, a job runs as the owner of the program folder.
  if (geteuid() == 0) {
    for (const auto& e : fs::recursive_directory_iterator(home.path())) ASSERT_EQ(lchown(e.path().c_str(), 7, 7), 0);
    ASSERT_EQ(chown(home.path().c_str(), 7, 7), 0);  // lp
  }
  const std::string job = spool.file("job");
  test::WriteFile(job, "%!PS-Adobe-3.0\n/Helvetica findfont 20 scalefont setfont 72 700 moveto (Hello) show showpage\n");
  const std::string user = "eve\n384\tforged\tmallory\r\n3x\t";
  ProcessRequest request;
  request.Arguments = {test::BinPath("scrivanezorv"), job};
  request.Environment = {"SCRIVANEZORV_HOME=" + home.path(), "REDMON_USER=" + user,
                         "REDMON_PORT=ScrivaneZORVThread01", "REDMON_DOCNAME=Report", "REDMON_MACHINE=pc7"};
  request.Timeout = std::chrono::minutes(3);
  ProcessResult r = RunProcess(request);
  ASSERT_TRUE(r.Started) << r.StartError;
  ASSERT_FALSE(r.TimedOut);

  const std::string text = test::ReadFile(home.file("zorvlog/log.txt"));
  std::istringstream log(text);
  std::vector<std::string> rowCodes;
  int named = 0;
  for (std::string line; std::getline(log, line);) {
    ASSERT_TRUE(line.ends_with('\r')) << line;
    line.pop_back();
    ASSERT_FALSE(line.empty());
    ASSERT_NE(std::string("12349").find(line[0]), std::string::npos) << line;
    if (line[0] != '3') {
      EXPECT_EQ(line.find('\t'), std::string::npos) << line;
      named += line.starts_with("2eve 384 forged mallory 3x : ") ? 1 : 0;
      continue;
    }
    std::vector<std::string> fields;
    std::istringstream row(line.substr(1));
    for (std::string field; std::getline(row, field, '\t');) fields.push_back(field);
    ASSERT_EQ(std::count(line.begin(), line.end(), '\t'), 11) << line;
    EXPECT_EQ(fields.at(2), "eve 384 forged mallory 3x ") << line;
    rowCodes.push_back(fields[0]);
  }
  std::sort(rowCodes.begin(), rowCodes.end());
  EXPECT_EQ(rowCodes, (std::vector<std::string>{"77", "91"})) << text;
  EXPECT_GT(named, 0) << text;  // the detail lines name the user, folded
}

}  // namespace
}  // namespace zorv
