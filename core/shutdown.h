// The end of a job process: its working folders are emptied.
#pragma once

#include "core/runtime.h"

namespace zorv {

// Empties the job's working folders (never the shared temp root).
void CleanJobFolders(Runtime& rt);

}  // namespace zorv
