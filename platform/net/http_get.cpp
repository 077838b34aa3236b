/*
 * Runs one GET on a session of its own: Configure sets the URL and options, the GET settings go on
 * top, and the reply is copied out.
 */
#include "platform/net/http_get.h"

#include "platform/net/curl_library.h"

namespace zorv::net {

TransferResult HttpGet(const std::string& url, const TransferOptions& options, std::size_t limit, std::string& body) {
  CurlSession session;
  TransferResult result;
  if (Outcome configured = session.Configure(url, options); configured.failed()) {
    result.Code = CURLE_FAILED_INIT;
    result.Error = configured.Failure;
    return result;
  }
  const CurlLibrary& curl = session.library();
  curl.curl_easy_setopt(session.handle(), CURLOPT_HTTPGET, 1L);
  curl.curl_easy_setopt(session.handle(), CURLOPT_FAILONERROR, 1L);
  session.CollectDownload(limit);
  result = session.Perform();
  // Assigned after a failed transfer too; only a failed Configure leaves `body` untouched.
  body = session.download();
  return result;
}

}  // namespace zorv::net
