// The delivery passes of a run: archive, print, reduced printer output and
// user printers, e-mail, fax. Each takes the records of its command list and
// clears NoPassRan and NoFormCommand when it takes one.
#pragma once

#include "core/runtime.h"

namespace zorv {

void ArchivePass(Runtime& rt);
void PrintPass(Runtime& rt);
void ReducedPrintPass(Runtime& rt);
// The checked entries of the user printer list (PDFStd), also when every list is empty.
void UserPrinterPass(Runtime& rt);
void EmailPass(Runtime& rt);
void FaxPass(Runtime& rt);

}  // namespace zorv
