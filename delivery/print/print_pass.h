// The print section of a run, in this order: each record of the print list
// printed on its printer and tray with the form's letterheads (after copies
// that carry a copy overlay), the pages without another destination on the
// reduced printer output, and the whole job on each checked user printer.
// A print counts (row 48) only when CUPS took it or it was handed over;
// otherwise row 84 says why.
#pragma once

#include "core/runtime.h"
#include "jobengine/delivery_passes.h"

namespace zorv {

PassResult PrintPass(Runtime& rt);
PassResult ReducedPrintPass(Runtime& rt);
PassResult UserPrinterPass(Runtime& rt);

}  // namespace zorv
