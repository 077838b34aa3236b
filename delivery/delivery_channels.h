// The delivery passes as the delivery channels carry them out.
#pragma once

#include "jobengine/delivery_passes.h"

namespace zorv {

class DeliveryChannels final : public DeliveryPasses {
 public:
  void ArchivePass(Runtime& rt) override;
  void PrintPass(Runtime& rt) override;
  void ReducedPrintPass(Runtime& rt) override;
  void UserPrinterPass(Runtime& rt) override;
  void EmailPass(Runtime& rt) override;
  void FaxPass(Runtime& rt) override;
};

}  // namespace zorv
