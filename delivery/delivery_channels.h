// The delivery passes as the delivery channels carry them out.
#pragma once

#include "jobengine/delivery_passes.h"

namespace zorv {

class DeliveryChannels final : public DeliveryPasses {
 public:
  PassResult ArchivePass(Runtime& rt) override;
  PassResult PrintPass(Runtime& rt) override;
  PassResult ReducedPrintPass(Runtime& rt) override;
  PassResult UserPrinterPass(Runtime& rt) override;
  PassResult EmailPass(Runtime& rt) override;
  PassResult FaxPass(Runtime& rt) override;
};

}  // namespace zorv
