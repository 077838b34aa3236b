// ScrivaneLPDLPR: the LPD/LPR print server, headless. Its settings and
// account table lie in the program folder. SIGHUP reads the account table
// again; SIGTERM or SIGINT end the server.
#include <csignal>
#include <iostream>

#include "common/program_folder.h"
#include "lpdserver/lpd_server.h"

int main() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);  // every thread started below inherits it
  zorv::lpd::LpdServer server(&std::cerr, zorv::ProgramFolder());
  std::string error;
  if (!server.Start(error)) {
    std::cerr << error << std::endl;
    return 1;
  }
  int signal = 0;
  while (sigwait(&signals, &signal) == 0 && signal == SIGHUP) server.RebuildLpdQueues();
  server.Stop();
  return 0;
}
