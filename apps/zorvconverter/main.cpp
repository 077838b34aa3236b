// zorvconverter: the resident converter of one port folder. The job process
// starts it on demand (platform/gsresident/resident_client.h) under the job
// account; it keeps Ghostscript ready for the port's next job and ends by
// itself (see resident_server.h).
#include <unistd.h>

extern char** environ;

#include <iostream>
#include <string>
#include <vector>

#include "apps/zorvconverter/text_reading.h"
#include "platform/gsresident/resident_server.h"
#include "platform/gsresident/resident_setup.h"

int main(int argc, char** argv) {
  auto setup = zorv::gsresident::ServerSetup::FromProgramArguments(std::vector<std::string>(argv + 1, argv + argc));
  // Descriptors the starting job left open (its port lock among them) must
  // not live on in a process that outlives the job; a successor keeps the
  // socket and the pipe its predecessor handed over.
  ::close_range(setup && setup->Successor ? zorv::gsresident::kSuccessorReadyFd + 1 : 3, ~0U, 0);
  if (setup) setup->Environment = zorv::gsresident::ResidentEnvironment(environ);
  if (!setup) {
    std::cerr << "usage: zorvconverter --folder <folder> [--address-space <bytes>] [--cpu-seconds <n>] "
                 "[--jobs <n>] [--jobs-per-template <n>] [--idle-exit <seconds>] "
                 "[--warm-folder <folder> (--warm-switch <switch>)...]\n";
    return 2;
  }
  // A session of its own: signals meant for the job that started it do not reach it.
  ::setsid();
  if (::chdir(setup->Folder.c_str()) != 0 && ::chdir("/") != 0) return 1;
  return zorv::gsresident::RunServer(*setup, zorv::TextLibraryReader());
}
