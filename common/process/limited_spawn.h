// A program started under resource limits that hold from its first
// instruction, without a stage program in between: a child that shares our
// memory (as posix_spawn's does) sets the limits on itself and becomes the
// program. posix_spawn has no way to set them, and a stage program
// (prlimit) cost every limited run a second exec.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

namespace zorv {

// What the child sets up before it becomes the program. Everything is ready
// before the start: between the start and the exec only system calls run.
struct LimitedStart {
  const char* Program = nullptr;  // a path
  char* const* Arguments = nullptr;
  char* const* Environment = nullptr;
  int Output = -1;              // for 1; -1: /dev/null
  int Errors = -1;              // for 2; -1: /dev/null
  bool KeepErrors = false;      // 2 stays ours
  const char* Folder = nullptr;  // the working folder; nullptr: ours
  bool NewSession = false;      // a session of its own and no descriptor beyond 0-2; else a process group of its own
  rlimit AddressSpace{RLIM_INFINITY, RLIM_INFINITY};
  rlimit Cpu{RLIM_INFINITY, RLIM_INFINITY};
};

// The child's pid; -1 with `error` (an errno, as posix_spawn gives it) when
// it did not start or could not become the program (then it is reaped).
// Standard input is /dev/null; no core dumps; signals at their defaults and
// none blocked, whatever ours are.
pid_t StartLimited(const LimitedStart& start, int& error);

}  // namespace zorv
