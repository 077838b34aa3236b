// What became of one run of a tool: whether it started, how it ended, which
// limit stopped it, whether the output it was asked for is there. Callers
// that need more than "is the output there" read it from here.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zorv {

// Time: the runner's wall-clock limit; Pages: the converter cut the job.
enum class ToolLimit { None, Time, CpuTime, Memory, Pages };

struct ToolResult {
  std::string Tool;        // the program started, or the in-process tool's name
  bool Started = false;    // false: missing, or it could not be started
  std::string StartError;  // why it did not start
  int ExitCode = 0;        // -1 when a signal or the runner ended it
  int Signal = 0;          // the signal that ended it
  ToolLimit Limit = ToolLimit::None;
  long long LimitValue = 0;  // seconds, megabytes or pages of the limit it reached
  std::string Output;        // what it reported, standard output first
  std::string OutputFile;    // the output it was asked for; empty when none is named
  bool OutputMissing = false;
  std::optional<int> Pages;  // pages a converter made, when it reported them
  // The output's text as the resident converter read it, where the job
  // asked for it (JobState::convertedText).
  std::optional<std::vector<std::string>> TextPages;
  // Why the port's resident converter did not run it (it ran as a program
  // of its own instead); FallbackExpected when that is the usual way for it.
  std::string Fallback;
  bool FallbackExpected = false;

  bool Succeeded() const;
  // What went wrong, in words for a log line or a row ("gs could not be
  // started (No such file or directory)", "gs stopped: CPU time limit of
  // 300 s reached"); empty when it succeeded.
  std::string Problem() const;
};

// A run carried out inside this process: started, ending with 0 or 1.
ToolResult InProcessResult(std::string tool, bool succeeded, std::string output);

}  // namespace zorv
