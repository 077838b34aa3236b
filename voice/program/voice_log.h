// The voice program's log: every line the program and the SIP client
// report, kept for a window to show and passed to whoever listens (the
// headless program writes them to standard error).
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace zorv::voice {

struct VoiceLogLine {
  std::chrono::system_clock::time_point Time;
  std::string Text;
};

class VoiceLog {
 public:
  using Listener = std::function<void(const VoiceLogLine&)>;

  // Keeps the newest `limit` lines.
  explicit VoiceLog(std::size_t limit = 5000) : limit_(limit) {}

  void Add(std::string text);
  // Called for each line added from now on, in order.
  void Listen(Listener listener) { listeners_.push_back(std::move(listener)); }
  const std::deque<VoiceLogLine>& Lines() const { return lines_; }
  // Whether a line equal to `text` is kept.
  bool Holds(const std::string& text) const;

 private:
  std::size_t limit_;
  std::deque<VoiceLogLine> lines_;
  std::vector<Listener> listeners_;
};

}  // namespace zorv::voice
