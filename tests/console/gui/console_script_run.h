// The console as its users start it: scrivanezorv without arguments, a script
// of user actions in ZORV_CONSOLE_SCRIPT, a program folder of the test's own.
#pragma once

#include <string>
#include <vector>

#include "common/process/process_runner.h"
#include "test_support.h"

namespace zorv::test {

// Writes `lines` as a new script in `scripts`; the request that runs it on
// the program folder `home`, with `environment` added.
inline ProcessRequest ConsoleScriptRequest(const std::string& home, const TempFolder& scripts,
                                           const std::vector<std::string>& lines,
                                           const std::vector<std::string>& environment = {}) {
  static int count = 0;
  const std::string script = scripts.file("script" + std::to_string(++count) + ".txt");
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  WriteFile(script, text);
  ProcessRequest request;
  request.Arguments = {BinPath("scrivanezorv")};
  request.Environment = {"SCRIVANEZORV_HOME=" + home, "QT_QPA_PLATFORM=offscreen", "ZORV_CONSOLE_SCRIPT=" + script};
  request.Environment.insert(request.Environment.end(), environment.begin(), environment.end());
  request.Timeout = std::chrono::seconds(60);
  return request;
}

}  // namespace zorv::test
