// The viewer as its users start it: a home with userpath.txt naming its
// userdata folder, a session's runtime folder, a script of user actions in
// ZORV_VIEWER_SCRIPT.
#pragma once

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "common/text/name_helpers.h"
#include "common/process/process_runner.h"
#include "common/process/system_info.h"
#include "test_support.h"

namespace zorv::test {

class ViewerHome {
 public:
  ViewerHome() {
    WriteFile(home_.file("userpath.txt"), home_.file("userdata") + "\n");
    for (const char* session : {"session1", "session2"}) ::mkdir(runtime_.file(session).c_str(), 0700);
  }
  std::string Home() const { return home_.path(); }
  // The folder the viewer of the running account works in.
  std::string UserFolder() const { return home_.file("userdata/" + UserFolderName(CurrentUserName())); }
  std::string LockFile() const { return UserFolder() + "/scrivanezorvview.lck"; }

  // The request that runs `lines` in the viewer started as `program` in
  // session `session` (its runtime folder), with `arguments`.
  ProcessRequest Request(const std::vector<std::string>& lines, const std::vector<std::string>& arguments = {},
                         int session = 1, const std::string& program = BinPath("ScrivaneZORVView")) {
    static int count = 0;
    const std::string script = scripts_.file("script" + std::to_string(++count) + ".txt");
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    WriteFile(script, text);
    ProcessRequest request;
    request.Arguments = {program};
    request.Arguments.insert(request.Arguments.end(), arguments.begin(), arguments.end());
    request.Environment = {"SCRIVANEZORV_HOME=" + home_.path(), "QT_QPA_PLATFORM=offscreen",
                           "ZORV_VIEWER_SCRIPT=" + script,
                           "XDG_RUNTIME_DIR=" + runtime_.file("session" + std::to_string(session))};
    request.Timeout = std::chrono::seconds(60);
    return request;
  }

 private:
  TempFolder home_, runtime_, scripts_;
};

// Reads a running program's output until it holds `text`; all that was read.
inline std::string OutputUntil(ChildProcess& child, const std::string& text) {
  std::string output;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (output.find(text) == std::string::npos && std::chrono::steady_clock::now() < deadline)
    output += child.ReadAvailableOutput(std::chrono::milliseconds(200));
  return output;
}

}  // namespace zorv::test
