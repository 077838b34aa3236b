// How a resident converter runs: its folder, the limits of each conversion
// and when it ends by itself. The client starts the converter program with
// these values as arguments and sends their fingerprint with every request;
// a converter started with other values ends and is started again.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zorv::gsresident {

struct ServerSetup {
  // The converter's own folder (its socket, lock and each conversion's
  // temporary folder); private to the job account.
  std::string Folder;
  std::uint64_t AddressSpaceBytes = 0;  // per conversion; 0: no limit
  std::uint64_t CpuSeconds = 0;         // per conversion; 0: no limit
  int JobsPerStart = 200;               // then the converter ends; the next job starts a new one
  int JobsPerTemplate = 50;             // jobs forked from one started interpreter; then a new one
  std::chrono::seconds IdleExit{600};   // a converter without work ends after this
  // The converter's whole environment (ResidentEnvironment): it outlives the
  // job that starts it, so it carries none of that job's own entries.
  std::vector<std::string> Environment;
  // The switches and working folder of the job that starts the converter:
  // it starts an interpreter with them at once, ready for the next job.
  // Not part of the fingerprint (any job may use the converter).
  std::vector<std::string> WarmSwitches;
  std::string WarmFolder;
  // Started by a converter that has done its number of jobs: it takes over
  // that one's listening socket (kSuccessorSocketFd) once its interpreter has
  // started, says so on kSuccessorReadyFd, and then waits for its lock.
  bool Successor = false;

  std::string Fingerprint() const;
  // The converter program's arguments after its name (the warm-up's
  // included), and back.
  std::vector<std::string> ProgramArguments() const;
  static std::optional<ServerSetup> FromProgramArguments(const std::vector<std::string>& args);
};

// The entries of an environment ("NAME=value") a converter runs with, in
// order: what Ghostscript reads (search path, locale, time zone, its own
// variables, fontconfig's) and the tuning switch, nothing of a job.
std::vector<std::string> ResidentEnvironment(char** environment);

// A successor's descriptors from the converter it takes over from.
inline constexpr int kSuccessorSocketFd = 3;
inline constexpr int kSuccessorReadyFd = 4;

// Names inside the converter's folder.
inline constexpr const char* kSocketName = "socket";
inline constexpr const char* kLockName = "server.lock";

}  // namespace zorv::gsresident
