// Programs started to run on by themselves.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "common/process/detached_start.h"
#include "common/shell.h"
#include "test_support.h"

namespace zorv::test {
namespace {

TEST(StartDetached, RunsInItsFolderWithItsArgumentsAndReturnsAtOnce) {
  TempFolder dir;
  std::string error;
  ASSERT_TRUE(StartDetached("/bin/sh", {"-c", "sleep 0.3; printf '%s' \"$0\" > started.txt", "a b"}, dir.path(),
                            error))
      << error;
  EXPECT_FALSE(std::filesystem::exists(dir.file("started.txt")));
  ASSERT_TRUE(WaitUntil([&] { return ReadFile(dir.file("started.txt")) == "a b"; }, std::chrono::seconds(10)));
}

TEST(StartDetached, AMissingProgramIsReported) {
  std::string error;
  EXPECT_FALSE(StartDetached("/nonexistent/program", {}, "", error));
  EXPECT_FALSE(error.empty());
}

TEST(ScriptedShell, WritesTheStartItWouldMake) {
  std::ostringstream out;
  ScriptedShell shell(out);
  EXPECT_TRUE(shell.Start("/opt/zorv/ScrivaneZORVView", {"show"}, "/tmp"));
  EXPECT_EQ(out.str(), "SHELL start /opt/zorv/ScrivaneZORVView show\n");
}

}  // namespace
}  // namespace zorv::test
