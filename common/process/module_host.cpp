/*
 * Fills one static table, in the order of ModuleHost's fields; it must outlive its users, since a
 * ModuleHostSlot keeps only its address.
 */
#include "common/process/module_host.h"

#include "common/files/file_lock.h"
#include "common/files/temporary_files.h"
#include "common/text/utf8_text.h"
#include "common/files/whole_file.h"
#include "common/process/worker_threads.h"

namespace zorv {

const ModuleHost& ThisProgramAsHost() {
  static const ModuleHost host{PageWorkerThreads, RunAlongside,        ReadWholeFile, TemporaryBeside,
                               WriteAll,          AppendPrintableUtf8, IsAsciiText};
  return host;
}

}  // namespace zorv
