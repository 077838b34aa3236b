// A mail handed to the desktop mail client.
#pragma once

#include "core/job/record_delivery.h"
#include "core/runtime.h"
#include "delivery/mail/mail_request.h"

namespace zorv {

// Writes the MAPI hand-over of the record's mail for the client viewer.
void SendMailViaMapiClient(Runtime& rt, RecordDelivery& record, const MailRequest& mail);

}  // namespace zorv
