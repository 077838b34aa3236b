#include "delivery/delivery_channels.h"

namespace zorv {

// The passes are built with the delivery channels; until then no pass takes a
// record, and a run whose document named a form logs "Nothing to process!".
void DeliveryChannels::ArchivePass(Runtime&) {}
void DeliveryChannels::PrintPass(Runtime&) {}
void DeliveryChannels::ReducedPrintPass(Runtime&) {}
void DeliveryChannels::UserPrinterPass(Runtime&) {}
void DeliveryChannels::EmailPass(Runtime&) {}
void DeliveryChannels::FaxPass(Runtime&) {}

}  // namespace zorv
