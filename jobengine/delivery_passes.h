// The delivery passes of a run: archive, print, reduced printer output and
// user printers, e-mail, fax. Each takes the records of its command list and
// clears NoPassRan and NoFormCommand when it takes one.
//
// The job engine calls the passes through this interface only: delivery/
// implements it and the program hands it to the job, so that the job engine
// links no delivery code.
#pragma once

#include "core/runtime.h"

namespace zorv {

class DeliveryPasses {
 public:
  virtual ~DeliveryPasses() = default;

  virtual void ArchivePass(Runtime& rt) = 0;
  virtual void PrintPass(Runtime& rt) = 0;
  virtual void ReducedPrintPass(Runtime& rt) = 0;
  // The checked entries of the user printer list (PDFStd), also when every list is empty.
  virtual void UserPrinterPass(Runtime& rt) = 0;
  virtual void EmailPass(Runtime& rt) = 0;
  virtual void FaxPass(Runtime& rt) = 0;
};

}  // namespace zorv
