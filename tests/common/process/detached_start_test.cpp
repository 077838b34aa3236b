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
  // sh takes the word after its script as $0, so "a b" arriving whole shows the space did not
  // split it; the relative started.txt shows the folder was set.
  const Outcome started =
      StartDetached("/bin/sh", {"-c", "sleep 0.3; printf '%s' \"$0\" > started.txt", "a b"}, dir.path());
  ASSERT_FALSE(started.failed()) << started.Failure;
  // The script sleeps 0.3 s before writing, so a file already here would mean the call had waited.
  EXPECT_FALSE(std::filesystem::exists(dir.file("started.txt")));
  ASSERT_TRUE(WaitUntil([&] { return ReadFile(dir.file("started.txt")) == "a b"; }, std::chrono::seconds(10)));
}

TEST(StartDetached, AMissingProgramIsReported) {
  const Outcome started = StartDetached("/nonexistent/program", {}, "");
  EXPECT_TRUE(started.failed());
  EXPECT_FALSE(started.Failure.empty());
}

TEST(ScriptedShell, WritesTheStartItWouldMake) {
  std::ostringstream out;
  ScriptedShell shell(out);
  EXPECT_TRUE(shell.Start("/opt/zorv/ScrivaneZORVView", {"show"}, "/tmp"));
  // The line names program and arguments, but not the /tmp folder.
  EXPECT_EQ(out.str(), "SHELL start /opt/zorv/ScrivaneZORVView show\n");
}

}  // namespace
}  // namespace zorv::test
