// How the three server programs start: headless (systemd, ssh, or when
// asked with --headless) they run their engine in this process; on a
// desktop they hand over to their window program beside them, which links
// Qt, so that the headless programs never load it. Either way one process
// holds the engine: an flock on the program's lock file in zorvtemp, whose
// text names the holder ("<pid> <user> headless|window").
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "common/files/file_lock.h"

namespace zorv {

inline constexpr std::string_view kHeadlessOption = "--headless";

// Headless when `arguments` hold --headless, or when the environment names
// no display and no Qt platform (WAYLAND_DISPLAY, DISPLAY and
// QT_QPA_PLATFORM all empty).
bool RunsHeadless(const std::vector<std::string>& arguments,
                  const std::function<const char*(const char*)>& environment);
bool RunsHeadless(const std::vector<std::string>& arguments);

// Replaces this process by `windowProgram` of the executable's folder,
// with the same argv (argv[0] kept). Returns only when that failed, with
// the error text.
std::string ExecWindowProgram(const std::string& windowProgram, char** argv);

enum class EngineMode { Headless, Window };

struct EngineHolder {
  long Pid = 0;
  std::string User;
  std::string Mode;  // "headless" or "window"
};

// The lock on the engine, held for the life of the process.
struct EngineLock {
  enum class State { Taken, Held, CannotOpen };
  State Result = State::CannotOpen;
  UniqueFd Fd;          // open and locked while Taken
  EngineHolder Holder;  // who holds it, when Held (Pid 0 when it did not say)
  std::string Error;    // why it could not be opened
  bool Taken() const { return Result == State::Taken; }
};

// Takes the lock on `path` without waiting and writes this process into it.
EngineLock TakeEngineLock(const std::string& path, EngineMode mode);

// The holder as the lock file's text gives it.
EngineHolder ParseEngineHolder(const std::string& text);
// The line a start that finds the engine taken writes: `runningAlready`
// ("The fax gateway is running already") with the holder's process, user
// and mode.
std::string EngineHeldText(const std::string& runningAlready, const EngineHolder& holder);
// The line for a lock file that cannot be opened.
std::string EngineLockErrorText(const std::string& path, const std::string& error);

// A window program's start. With the engine taken it listens on its
// session's socket (a later start there hands over to it); with the engine
// held by a window of this session it brings that one up and ends with 0;
// otherwise it writes the holder line (or the lock's error) to `errors`
// and ends with 1.
struct WindowStart {
  bool Run = false;
  int ExitCode = 0;
  EngineLock Lock;
  UniqueFd Listener;  // this session's socket; later starts call it
};
WindowStart StartWindowProgram(const std::string& lockPath, const std::string& programName,
                               const std::string& programFolder, const std::string& runningAlready,
                               std::ostream& errors);

}  // namespace zorv
