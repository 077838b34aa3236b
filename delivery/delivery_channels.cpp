#include "delivery/delivery_channels.h"

namespace zorv {

// The passes are built with the delivery channels; until then no pass takes a
// record, and a run whose document named a form logs "Nothing to process!".
PassResult DeliveryChannels::ArchivePass(Runtime&) { return {}; }
PassResult DeliveryChannels::PrintPass(Runtime&) { return {}; }
PassResult DeliveryChannels::ReducedPrintPass(Runtime&) { return {}; }
PassResult DeliveryChannels::UserPrinterPass(Runtime&) { return {}; }
PassResult DeliveryChannels::EmailPass(Runtime&) { return {}; }
PassResult DeliveryChannels::FaxPass(Runtime&) { return {}; }

}  // namespace zorv
