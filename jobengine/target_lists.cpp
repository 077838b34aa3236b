#include "jobengine/target_lists.h"

namespace zorv {

// Built with the target lists; until then no archive or print record is made.
void BuildArchiveCommandList(Runtime&) {}
void BuildPrintCommandList(Runtime&) {}
void BuildReducedPrintCommandList(Runtime&) {}

}  // namespace zorv
