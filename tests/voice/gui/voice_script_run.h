// The voice window as a desktop starts it: a fresh home, a session's
// runtime folder, a script of user actions in ZORV_VOICE_SCRIPT.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "common/process/process_runner.h"
#include "test_support.h"

namespace zorv::test {

class VoiceHome {
 public:
  VoiceHome() = default;
  explicit VoiceHome(std::string home) : fixedHome_(std::move(home)) {}
  std::string Home() const { return fixedHome_.empty() ? home_.path() : fixedHome_; }
  std::string File(const std::string& name) const { return Home() + "/" + name; }

  // `program` (zorvvoicewindow, or ScrivaneZORVVoice with its arguments) running `lines`.
  ProcessRequest Request(const std::vector<std::string>& lines, std::vector<std::string> program = {}) {
    static int count = 0;
    const std::string script = scripts_.file("script" + std::to_string(++count) + ".txt");
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    WriteFile(script, text);
    ProcessRequest request;
    request.Arguments = program.empty() ? std::vector<std::string>{BinPath("zorvvoicewindow")} : program;
    request.Environment = {"SCRIVANEZORV_HOME=" + Home(), "QT_QPA_PLATFORM=offscreen",
                           "ZORV_VOICE_SCRIPT=" + script, "XDG_RUNTIME_DIR=" + runtime_.path()};
    request.Timeout = std::chrono::seconds(60);
    return request;
  }

 private:
  std::string fixedHome_;
  TempFolder home_, runtime_, scripts_;
};

// Reads a running program's output until it holds `text`; all that was read.
inline std::string VoiceOutputUntil(ChildProcess& child, const std::string& text,
                                    std::chrono::seconds limit = std::chrono::seconds(30)) {
  std::string output;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (output.find(text) == std::string::npos && std::chrono::steady_clock::now() < deadline)
    output += child.ReadAvailableOutput(std::chrono::milliseconds(200));
  return output;
}

}  // namespace zorv::test
