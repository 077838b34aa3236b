#include "delivery/delivery_channels.h"

#include "delivery/archive/archive_pass.h"
#include "delivery/mail/email_pass.h"
#include "delivery/fax/fax_pass.h"
#include "delivery/print/print_pass.h"

namespace zorv {

PassResult DeliveryChannels::ArchivePass(Runtime& rt) { return zorv::ArchivePass(rt); }
PassResult DeliveryChannels::PrintPass(Runtime& rt) { return zorv::PrintPass(rt); }
PassResult DeliveryChannels::ReducedPrintPass(Runtime& rt) { return zorv::ReducedPrintPass(rt); }
PassResult DeliveryChannels::UserPrinterPass(Runtime& rt) { return zorv::UserPrinterPass(rt); }
PassResult DeliveryChannels::EmailPass(Runtime& rt) { return zorv::EmailPass(rt); }
PassResult DeliveryChannels::FaxPass(Runtime& rt) { return zorv::FaxPass(rt); }

}  // namespace zorv
