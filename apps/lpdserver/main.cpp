// ScrivaneLPDLPR: the LPD/LPR print server. Headless (--headless, or
// without a desktop) it serves here; on a desktop it hands over to its
// window, zorvlpdserver. One process holds the server. Its settings and
// account table lie in the program folder. SIGHUP reads the account table
// again; SIGTERM or SIGINT end the server.
#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "common/folder_names.h"
#include "common/files/path_rules.h"
#include "common/program_folder.h"
#include "common/program_start.h"
#include "lpdserver/lpd_server.h"

int main(int argc, char** argv) {
  using namespace zorv;
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  if (!RunsHeadless(arguments)) {
    std::cerr << "ERROR: " << ExecWindowProgram("zorvlpdserver", argv) << std::endl;
    return 1;
  }
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);  // every thread started below inherits it
  const std::string program = ProgramFolder();
  const std::string lockPath = JoinPath(JoinPath(program, names::ZorvTemp), names::LpdLockFileName);
  const EngineLock instance = TakeEngineLock(lockPath, EngineMode::Headless);
  if (!instance.Taken()) {
    std::cerr << (instance.Result == EngineLock::State::Held
                      ? EngineHeldText("The LPD/LPR server is running already", instance.Holder)
                      : EngineLockErrorText(lockPath, instance.Error))
              << std::endl;
    return 1;
  }
  lpd::LpdServer server(&std::cerr, program);
  if (Outcome started = server.Start(); started.failed()) {
    std::cerr << started.Failure << std::endl;
    return 1;
  }
  int signal = 0;
  while (sigwait(&signals, &signal) == 0 && signal == SIGHUP) server.RebuildLpdQueues();
  server.Stop();
  return 0;
}
