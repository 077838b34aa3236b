#include "common/module_host.h"

#include "common/file_lock.h"
#include "common/temporary_files.h"
#include "common/utf8_text.h"
#include "common/whole_file.h"
#include "common/worker_threads.h"

namespace zorv {

const ModuleHost& ThisProgramAsHost() {
  static const ModuleHost host{PageWorkerThreads, RunAlongside,        ReadWholeFile, TemporaryBeside,
                               WriteAll,          AppendPrintableUtf8, IsAsciiText};
  return host;
}

}  // namespace zorv
