// A mail handed to the desktop mail client.
#pragma once

#include "core/runtime.h"
#include "delivery/mail/mail_request.h"

namespace zorv {

// Writes the MAPI hand-over for the client viewer.
void SendMailViaMapiClient(Runtime& rt, const MailRequest& mail);

}  // namespace zorv
