// zorvtool run as an administrator runs it, on a fresh program folder.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"

namespace zorv::test {

class ZorvtoolRun : public ::testing::Test {
 protected:
  TempFolder home;

  ProcessResult Tool(std::vector<std::string> args) {
    ProcessRequest request;
    request.Arguments = {BinPath("zorvtool")};
    request.Arguments.insert(request.Arguments.end(), args.begin(), args.end());
    request.Environment = {"SCRIVANEZORV_HOME=" + home.path(), "LC_ALL=C.UTF-8"};
    request.Timeout = std::chrono::minutes(2);
    return RunProcess(request);
  }
  // `zorvtool settings set …`, which must succeed.
  void Set(std::vector<std::string> args) {
    args.insert(args.begin(), {"settings", "set"});
    const ProcessResult r = Tool(args);
    ASSERT_EQ(r.ExitCode, 0) << r.Errors;
  }
};

}  // namespace zorv::test
