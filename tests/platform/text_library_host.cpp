// This test program links the text library and calls it directly, not
// through the loader: it gives the library its calls once, at start.
#include "common/module_host.h"
#include "platform/pdftext/host.h"

namespace {

[[maybe_unused]] const bool kHosted = (zorv::pdftext::UseHost(zorv::ThisProgramAsHost()), true);

}  // namespace
