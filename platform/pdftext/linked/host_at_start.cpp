// Compiled into every program that links the text library instead of
// loading it (the library's INTERFACE source): the library gets the
// program's calls as the program starts, as the loader would give them.
#include "common/process/module_host.h"
#include "platform/pdftext/host.h"

namespace {

[[maybe_unused]] const bool kHostGiven = (zorv::pdftext::UseHost(zorv::ThisProgramAsHost()), true);

}  // namespace
