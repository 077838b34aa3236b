#include "peers/xvfb_server.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace zorv::test {

XvfbServer::XvfbServer() {
  if (::access("/usr/bin/Xvfb", X_OK) != 0) {
    failure_ = "no Xvfb (package xvfb)";
    return;
  }
  // A display of this process's own, clear of a desktop's low numbers.
  const int number = 100 + static_cast<int>(::getpid() % 800);
  display_ = ":" + std::to_string(number);
  ProcessRequest request;
  request.Arguments = {"/usr/bin/Xvfb", display_, "-nolisten", "tcp", "-screen", "0", "640x480x24"};
  request.CaptureOutput = false;
  request.Timeout = std::chrono::minutes(10);
  std::string error;
  server_ = ChildProcess::Start(request, error);
  if (!server_.started()) {
    failure_ = "Xvfb did not start: " + error;
    return;
  }
  // Ready once its socket is there.
  const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
  for (int i = 0; i < 200 && !std::filesystem::exists(socket); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  if (!std::filesystem::exists(socket)) failure_ = "Xvfb did not come up on " + display_;
}

XvfbServer::~XvfbServer() {
  if (!server_.started()) return;
  ::kill(server_.pid(), SIGTERM);
  server_.Wait();
}

}  // namespace zorv::test
