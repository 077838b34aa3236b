// A plain HTTP(S) POST of a small body, with its reply collected.
#pragma once

#include <cstddef>
#include <string>

#include "platform/net/curl_session.h"

namespace zorv::net {

// Posts `body` as `contentType` to `url` and keeps the reply (at most
// `limit` bytes) in `reply`. A status of 400 or above is a failure with the
// status in its error text.
TransferResult HttpPost(const std::string& url, const TransferOptions& options, const std::string& contentType,
                        const std::string& body, std::size_t limit, std::string& reply);

}  // namespace zorv::net
