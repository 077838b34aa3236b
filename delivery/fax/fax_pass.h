// The fax pass: each record of FaxCommandList made into a fax PDF and a
// fax-format TIFF, and sent to the fax server's printer with its command
// file, or queued in the system's own fax queue for the fax gateway.
#pragma once

#include "core/runtime.h"
#include "jobengine/delivery_passes.h"

namespace zorv {

PassResult FaxPass(Runtime& rt);

}  // namespace zorv
