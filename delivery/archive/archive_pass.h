// The archive pass: each record of ArchiveCommandList stored as a PDF or
// TIFF file (replacing or appending), or exported as XML of its values,
// uploaded when its target is an FTP address, then followed up.
#pragma once

#include "core/runtime.h"
#include "jobengine/delivery_passes.h"

namespace zorv {

PassResult ArchivePass(Runtime& rt);

}  // namespace zorv
