// zorvtool joblist loads a saved job list as the console does.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/process/process_runner.h"
#include "test_support.h"

namespace zorv {
namespace {

TEST(ZorvtoolJoblist, CountersOfTheSavedList) {
  test::TempFolder dir;
  std::filesystem::create_directories(dir.file("home/zorvlog"));
  test::WriteFile(dir.file("home/zorvlog/zorvlogall.txt"),
                  "52\tnow\talice\t01/EN\tbob@x.com\t1\ts\t\tSent\tPC1\t\t\r\n"
                  "55\tnow\talice\t01/EN\t+4930\t1\ts\t\tSent\tPC1\t\t\r\n"
                  "55\tnow\talice\t01/EN\t+4931\t1\ts\t\tSent\tPC1\t\t\r\n"
                  "84\tnow\talice\tALL\tCannot\t-\ts\t\tError\tPC1\t\t\r\n");
  ProcessRequest request;
  request.Arguments = {test::BinPath("zorvtool"), "joblist", "zorvlog/zorvlogall.txt"};
  request.WorkingFolder = dir.file("home");
  request.Environment = {"SCRIVANEZORV_HOME=" + dir.file("home")};
  ProcessResult r = RunProcess(request);
  EXPECT_EQ(r.ExitCode, 0) << r.Errors;
  EXPECT_NE(r.Output.find("\nEmailDigits 1\nFaxDigits 2\n"), std::string::npos) << r.Output;
  EXPECT_NE(r.Output.find("\nErrorDigits 1\n"), std::string::npos) << r.Output;
  EXPECT_NE(r.Output.find("84\tnow\talice\tALL\tCannot"), std::string::npos) << r.Output;
}

}  // namespace
}  // namespace zorv
