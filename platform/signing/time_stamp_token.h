// RFC 3161 time stamps: the request for the SHA-256 imprint of some bytes,
// and the token taken from the authority's reply once the reply is checked
// against the request (status granted, same imprint, same nonce).
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/signing/openssl_handles.h"

namespace zorv::signing {

// Sends the DER request to a time-stamp authority and returns its DER
// reply; throws std::runtime_error with the reason when there is none.
using TimeStampExchange = std::function<std::string(const std::string& request)>;

struct TimeStampRequest {
  TsReqPtr Request;
  std::string Der;
};

// A request for `data`'s imprint, with a fresh nonce, asking for the
// authority's certificate in the token.
TimeStampRequest MakeTimeStampRequest(std::string_view data);

// The token (a DER ContentInfo) of a granted reply to `request`; throws
// std::runtime_error saying why the reply is not one.
std::string TimeStampTokenFromReply(const TimeStampRequest& request, std::string_view reply);

}  // namespace zorv::signing
