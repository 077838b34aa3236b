// The delivery passes as the delivery channels carry them out: the rows of
// the pass table, ordered for the job's settings.
#pragma once

#include <vector>

#include "delivery/delivery_pass_table.h"

namespace zorv {

class DeliveryChannels final : public DeliveryPasses {
 public:
  DeliveryChannels() : DeliveryChannels(StandardDeliveryPassTable()) {}
  explicit DeliveryChannels(std::vector<DeliveryPassRow> table) : table_(std::move(table)) {}
  std::vector<DeliveryPass> PassesInOrder(const Runtime& rt) const override;

 private:
  std::vector<DeliveryPassRow> table_;
};

}  // namespace zorv
