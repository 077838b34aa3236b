#include "delivery/delivery_channels.h"

#include "delivery/archive_pass.h"

namespace zorv {

void DeliveryChannels::ArchivePass(Runtime& rt) { zorv::ArchivePass(rt); }

// The other passes are built with their channels; until then they take no
// record, and a run whose records went to them only logs "Nothing to process!".
void DeliveryChannels::PrintPass(Runtime&) {}
void DeliveryChannels::ReducedPrintPass(Runtime&) {}
void DeliveryChannels::UserPrinterPass(Runtime&) {}
void DeliveryChannels::EmailPass(Runtime&) {}
void DeliveryChannels::FaxPass(Runtime&) {}

}  // namespace zorv
