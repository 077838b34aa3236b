#include "delivery/delivery_channels.h"

#include "delivery/archive_pass.h"
#include "delivery/email_pass.h"
#include "delivery/fax_pass.h"

namespace zorv {

PassResult DeliveryChannels::ArchivePass(Runtime& rt) { return zorv::ArchivePass(rt); }
PassResult DeliveryChannels::EmailPass(Runtime& rt) { return zorv::EmailPass(rt); }
PassResult DeliveryChannels::FaxPass(Runtime& rt) { return zorv::FaxPass(rt); }

// The other passes are built with their channels; until then they take no
// record, and a run whose records went to them only logs "Nothing to process!".
PassResult DeliveryChannels::PrintPass(Runtime&) { return {}; }
PassResult DeliveryChannels::ReducedPrintPass(Runtime&) { return {}; }
PassResult DeliveryChannels::UserPrinterPass(Runtime&) { return {}; }

}  // namespace zorv
