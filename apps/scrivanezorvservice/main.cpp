// The print service: systemd runs it under the run-as account
// (scrivanezorv.service). It prints what job processes hand over in
// <program folder>/zorvprint, until it is told to stop.
#include <csignal>
#include <clocale>
#include <filesystem>
#include <iostream>

#include "common/folder_names.h"
#include "common/files/path_rules.h"
#include "common/program_folder.h"
#include "common/process/system_info.h"
#include "core/tools/service_print_jobs.h"

namespace {

volatile std::sig_atomic_t stopRequested = 0;
void RequestStop(int) { stopRequested = 1; }

// How often the folder is looked at, and how long a stop waits at most.
constexpr int kRoundPauseMs = 1000;
constexpr int kStopStepMs = 100;

}  // namespace

int main() {
  std::setlocale(LC_ALL, "");
  std::setlocale(LC_NUMERIC, "C");
  std::signal(SIGTERM, RequestStop);
  std::signal(SIGINT, RequestStop);
  const std::string folder = zorv::JoinPath(zorv::ProgramFolder(), zorv::names::ZorvPrint);
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  std::cerr << "INFO: printing what arrives in " << folder << "\n";
  while (!stopRequested) {
    zorv::PrintWaitingPairs(folder, std::cerr);
    std::cerr.flush();
    for (int waited = 0; waited < kRoundPauseMs && !stopRequested; waited += kStopStepMs) zorv::SleepMs(kStopStepMs);
  }
  return 0;
}
