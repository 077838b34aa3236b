#include "delivery/delivery_channels.h"

namespace zorv {

std::vector<DeliveryPass> DeliveryChannels::PassesInOrder(const Runtime& rt) const {
  return OrderDeliveryPasses(table_, rt.settings.checked(S::PrintBeforeArchive_Checked));
}

}  // namespace zorv
