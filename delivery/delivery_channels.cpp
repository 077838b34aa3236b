#include "delivery/delivery_channels.h"

#include "delivery/archive_pass.h"
#include "delivery/email_pass.h"
#include "delivery/print_pass.h"

namespace zorv {

PassResult DeliveryChannels::ArchivePass(Runtime& rt) { return zorv::ArchivePass(rt); }
PassResult DeliveryChannels::PrintPass(Runtime& rt) { return zorv::PrintPass(rt); }
PassResult DeliveryChannels::ReducedPrintPass(Runtime& rt) { return zorv::ReducedPrintPass(rt); }
PassResult DeliveryChannels::UserPrinterPass(Runtime& rt) { return zorv::UserPrinterPass(rt); }
PassResult DeliveryChannels::EmailPass(Runtime& rt) { return zorv::EmailPass(rt); }

// The other passes are built with their channels; until then they take no
// record, and a run whose records went to them only logs "Nothing to process!".
PassResult DeliveryChannels::FaxPass(Runtime&) { return {}; }

}  // namespace zorv
