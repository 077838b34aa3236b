// The delivery passes of a run: archive, print, reduced printer output and
// user printers, e-mail, fax. Each takes the records of its command list and
// says whether it took one.
//
// The job engine calls the passes through this interface only: delivery/
// implements it and the program hands it to the job, so that the job engine
// links no delivery code.
#pragma once

#include "core/runtime.h"

namespace zorv {

// What became of one pass.
struct PassResult {
  bool RecordTaken = false;  // at least one record of its list was delivered
};

class DeliveryPasses {
 public:
  virtual ~DeliveryPasses() = default;

  virtual PassResult ArchivePass(Runtime& rt) = 0;
  virtual PassResult PrintPass(Runtime& rt) = 0;
  virtual PassResult ReducedPrintPass(Runtime& rt) = 0;
  // The checked entries of the user printer list (PDFStd), also when every list is empty.
  virtual PassResult UserPrinterPass(Runtime& rt) = 0;
  virtual PassResult EmailPass(Runtime& rt) = 0;
  virtual PassResult FaxPass(Runtime& rt) = 0;
};

}  // namespace zorv
