// One HTTP(S) request whose reply body the caller judges itself, whatever
// the status: a GET, or a POST of a given body, with extra request headers
// and libcurl's cookie engine on (cookies set on the way through redirects
// go back to the server).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/net/curl_session.h"

namespace zorv::net {

struct HttpRequest {
  std::string Url;
  bool Post = false;
  std::string Body;                  // sent as it stands when Post
  std::vector<std::string> Headers;  // "Name: value"
  std::string UserAgent;
};

// Sends the request; the reply's body (at most `limit` bytes) goes to
// `body` and its status to the result's ResponseCode. Only a transfer that
// failed (connection, TLS, time limit) is a failure here.
TransferResult SendHttpRequest(const HttpRequest& request, const TransferOptions& options, std::size_t limit,
                               std::string& body);

}  // namespace zorv::net
