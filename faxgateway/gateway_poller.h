// The gateway's polls on a thread of their own, for its window: a slow mail
// server never holds up the window, and polls never overlap (the next one
// starts 10 seconds after the last one ended). Each poll reads the settings
// file again. What the polls report is queued for the window to take; the
// poll never waits for the window.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zorv::faxgateway {

struct GatewayEvent {
  bool IsStatus = false;  // the status text; else a log row
  int Icon = 0;
  std::string Text;
  std::chrono::system_clock::time_point When;
};

class GatewayPoller {
 public:
  GatewayPoller(std::string programFolder, std::chrono::milliseconds interval = std::chrono::seconds(10));
  ~GatewayPoller();
  GatewayPoller(const GatewayPoller&) = delete;
  GatewayPoller& operator=(const GatewayPoller&) = delete;

  // The first poll starts at once.
  void Start();
  // No poll after this one; waits for the running poll to end.
  void Stop();
  // What was reported since the last call, oldest first.
  std::vector<GatewayEvent> Take();
  bool Polling() const;

 private:
  void Run();
  void Report(GatewayEvent event);

  std::string programFolder_;
  std::chrono::milliseconds interval_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  bool polling_ = false;
  std::vector<GatewayEvent> events_;
  std::thread thread_;
};

}  // namespace zorv::faxgateway
