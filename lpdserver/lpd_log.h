// The server's log: every line goes to standard error (the journal) and to
// the list the window shows, which keeps at most about 2000 lines.
#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace zorv::lpd {

// Control characters as "\xHH", and bytes that are not UTF-8 likewise, so
// that a peer's text can neither break a line nor steer a terminal.
std::string EscapeLogText(std::string_view text);

struct LpdLogLine {
  std::string Text;
  bool Alert = false;  // a failed check, shown in dark red
};

class LpdLog {
 public:
  static constexpr std::size_t kMaxLines = 2000;
  static constexpr std::size_t kDropLines = 101;

  explicit LpdLog(std::ostream* journal) : journal_(journal) {}
  // Appends date-time + ": " + the escaped text.
  void Line(std::string_view text, bool alert = false);
  std::vector<LpdLogLine> Lines() const;
  // Each line also goes to `listener`, in order, on the thread that logs
  // it; the listener hands it on and returns (a window posts it to its
  // own thread), it never waits for a window.
  void Listen(std::function<void(const LpdLogLine&)> listener);

 private:
  mutable std::mutex mutex_;
  std::ostream* journal_;
  std::deque<LpdLogLine> lines_;
  std::function<void(const LpdLogLine&)> listener_;
};

}  // namespace zorv::lpd
