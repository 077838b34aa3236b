// A plain HTTP(S) GET of a small page.
#pragma once

#include <cstddef>
#include <string>

#include "platform/net/curl_session.h"

namespace zorv::net {

// Fetches `url` into `body` (at most `limit` bytes). A reply of 400 or
// above is a failure with the status in its error text.
TransferResult HttpGet(const std::string& url, const TransferOptions& options, std::size_t limit, std::string& body);

}  // namespace zorv::net
