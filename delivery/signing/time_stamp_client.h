// The time-stamp authority of CertificateTimeStampURL, asked over HTTP(S):
// TLS 1.2 or later with the server's certificate checked.
#pragma once

#include "core/runtime.h"
#include "platform/signing/time_stamp_token.h"

namespace zorv {

// Posts the request and returns the reply; throws std::runtime_error
// naming the address and the reason when no reply came.
signing::TimeStampExchange TimeStampClient(const Process& rt);

}  // namespace zorv
