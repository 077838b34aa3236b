// The log queue file shared by job processes (writers) and a reader that
// drains it (the console, the client viewer). Writers append whole lines under
// an exclusive flock; the reader takes the same lock, reads and deletes the
// file, and announces the drain with the hold marker beside it.
#pragma once

#include <string>
#include <vector>

namespace zorv {

struct LogQueuePaths {
  std::string LogFile;   // .../log.txt
  std::string HoldFile;  // .../holdit.txt
};

// How long a writer waits for a reader: Tries x WaitStepMs in all, hold
// marker and lock together, so that a stuck reader costs a job at most that
// much per line.
struct AppendPolicy {
  int Tries = 20;        // opens before giving up
  int WaitStepMs = 101;  // wait after a failed try and while the marker exists
  int StaleHoldMs = 10000;  // a marker older than this is left behind by a dead reader
};

// Appends the lines (each ended by CR LF, a CR or LF inside one written as a
// blank) in one write. False when the file
// could not be locked within the policy's time, and at once when it cannot
// be opened at all (a folder without write access, a full disk): waiting
// would not change that.
bool AppendLogLines(const LogQueuePaths& paths, const std::vector<std::string>& lines, const AppendPolicy& policy);

// What one drain took: the lines without their line ends, or why none.
struct LogQueueDrain {
  std::vector<std::string> Lines;
  std::string Failure;  // "Cannot remove .../log.txt: ..." for the caller to show or log
};

// Reads and deletes the queue under the hold marker. An absent file gives no
// lines. A file that cannot be removed after reading gives no lines and says
// why: its lines would otherwise come again at every drain.
LogQueueDrain DrainLogQueue(const LogQueuePaths& paths);

}  // namespace zorv
