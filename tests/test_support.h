// Small fixtures shared by the test programs.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zorv::test {

// A fresh folder under /tmp, removed with everything in it.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const;

 private:
  std::string path_;
};

// A program built beside the tests (build/bin).
std::string BinPath(const std::string& program);

// A file's bytes, empty when it cannot be read.
std::string ReadFile(const std::string& path);
// Writes the bytes, creating missing folders.
void WriteFile(const std::string& path, const std::string& bytes);

// The processes (other than this one) whose environment holds `entry`
// ("NAME=value"), with their command names: every process of one
// installation carries its SCRIVANEZORV_HOME.
struct RunningProcess {
  int Pid = 0;
  int Session = 0;
  std::string Name;
};
std::vector<RunningProcess> ProcessesWithEnvironment(const std::string& entry);
// The resident converter's workers running a conversion for the installation
// in `home` (the port converters themselves carry no job's environment).
std::vector<RunningProcess> BusyResidentWorkers(const std::string& home);
// The processes of the installation at `home` in this test's session: port
// programs, job processes and their tools. A resident converter starts a
// session of its own to outlive the jobs and is not among them.
std::vector<RunningProcess> JobProcessesOf(const std::string& home);
// A loopback TCP port free at the time of asking (0 when none could be had),
// for a peer the test starts.
int FreeTcpPort();
// The same for a loopback UDP port.
int FreeUdpPort();
// Waits, at most `limit`, until `done` holds; whether it did.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit);

// A moment of local time, as a job's clock would give it.
std::chrono::system_clock::time_point LocalTime(int year, int month, int day, int hour, int minute, int second,
                                                int millisecond = 0);
// True once the process has ended (a zombie counts as ended); false when it
// still runs after ten seconds.
bool ProcessEnds(pid_t pid);

// A variable set for one test and given back its value after it.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedVariable() {
    if (old_) ::setenv(name_, old_->c_str(), 1);
    else ::unsetenv(name_);
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

}  // namespace zorv::test
