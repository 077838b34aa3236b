// Starting other programs: always from an argument vector (posix_spawn), never
// through a shell, with a working folder, a time limit and the program's
// output captured. Every outside program of the system starts here.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zorv {

// Bounds the kernel holds a started program to (0: no bound). A program over
// its CPU time is ended by the kernel (SIGXCPU, then SIGKILL); one over its
// address space gets its allocations refused. Limited programs dump no core.
struct ResourceLimits {
  std::uint64_t AddressSpaceBytes = 0;
  unsigned CpuSeconds = 0;
  bool any() const { return AddressSpaceBytes > 0 || CpuSeconds > 0; }
};

// True in a build with AddressSanitizer (scripts/test --sanitize). Its
// programs reserve shadow memory beyond any address-space limit, so in such
// a build the programs of the build itself (this program's folder and the
// one above it) run without one; programs from elsewhere keep theirs.
bool BuiltWithAddressSanitizer();

struct ProcessRequest {
  // [0] is the program: a path, or a bare name looked up on PATH.
  std::vector<std::string> Arguments;
  // Empty: the caller's own working folder.
  std::string WorkingFolder;
  // How long Wait gives the program before it is stopped (SIGTERM to its
  // process group, SIGKILL a second later).
  std::chrono::milliseconds Timeout{std::chrono::minutes(10)};
  // "NAME=value" entries added to (or replacing in) the inherited environment.
  std::vector<std::string> Environment;
  // False: the program gets only the entries above (a program that outlives
  // this one need not carry its environment along).
  bool InheritEnvironment = true;
  // Standard output and error go to pipes the caller reads; when false they
  // go to /dev/null. Standard input is always /dev/null.
  bool CaptureOutput = true;
  // Without capture: standard error stays ours (a backend's errors reach CUPS).
  bool InheritErrors = false;
  // Captured bytes kept per stream; the rest is read and dropped.
  std::size_t OutputLimit = 1 << 20;
  ResourceLimits Limits;
  // A program that runs on by itself: a session of its own (no terminal,
  // out of our process group) and no descriptor of ours beyond 0-2.
  bool NewSession = false;
};

struct ProcessResult {
  bool Started = false;
  bool TimedOut = false;
  int ExitCode = -1;  // when the program ended by itself
  int Signal = 0;     // when a signal ended it
  // The kernel ended it for using up its CPU time limit.
  bool CpuLimitHit = false;
  std::chrono::milliseconds CpuTime{0};  // user and system time it used
  std::string Output;      // standard output
  std::string Errors;      // standard error
  std::string StartError;  // why it did not start
};

// A started child. The destructor stops a child that still runs (its whole
// process group) and reaps it, unless it was released with Detach.
class ChildProcess {
 public:
  ChildProcess() = default;
  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess();

  // Starts the program; `error` receives the reason when it did not start.
  // A program with resource limits starts under them.
  static ChildProcess Start(const ProcessRequest& request, std::string& error);

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  // Waits until the program ends or the request's timeout passes, reading
  // its output meanwhile; a program still running then is stopped.
  ProcessResult Wait();
  // Without waiting: the result once the program has ended, else nothing.
  // For a caller that waits in its own way (signals, other work).
  std::optional<ProcessResult> TryWait();
  // What the program has written to its standard output since the last
  // call, waiting up to `wait` for something to arrive; for a caller that
  // acts on the output while the program runs. Leaves the result for
  // TryWait.
  std::string ReadAvailableOutput(std::chrono::milliseconds wait);
  // Stops the program now: SIGTERM to its process group, SIGKILL a second
  // later; returns once it has been reaped.
  void Stop();
  // Lets the program run on by itself: no wait, no stop. It is reaped by the
  // system once this process has ended.
  void Detach();

 private:
  // True when the program was reaped now and `status` is its wait status.
  bool Reap(int& status, bool block);
  // The result's exit, signal and CPU fields for wait status `status`.
  void FillEnded(ProcessResult& result, int status) const;

  pid_t pid_ = -1;
  int outFd_ = -1;
  int errFd_ = -1;
  std::chrono::milliseconds timeout_{0};
  std::size_t limit_ = 0;
  unsigned cpuSeconds_ = 0;
  std::chrono::milliseconds cpuTime_{0};
};

// Start and Wait in one call.
ProcessResult RunProcess(const ProcessRequest& request);

// The program's path as a start looks it up: itself when it names a folder,
// else the first match on PATH; nothing when it is not there or cannot be run.
std::optional<std::string> FindProgram(const std::string& program);
bool ProgramExists(const std::string& program);

}  // namespace zorv
