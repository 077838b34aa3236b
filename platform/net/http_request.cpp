/*
 * Turns a request description into libcurl options on a fresh session, runs it and copies out the
 * reply. FAILONERROR is not set, so a 404 with a page still ends with Code 0 and that page in
 * `body`.
 */
#include "platform/net/http_request.h"

#include "platform/net/curl_library.h"

namespace zorv::net {
TransferResult SendHttpRequest(const HttpRequest& request, const TransferOptions& options, std::size_t limit,
                               std::string& body) {
  CurlSession session;
  TransferResult result;
  if (Outcome configured = session.Configure(request.Url, options); configured.failed()) {
    result.Code = CURLE_FAILED_INIT;
    result.Error = configured.Failure;
    return result;
  }
  CURL* h = session.handle();
  const CurlLibrary& curl = session.library();
  curl_slist* list = nullptr;
  for (const std::string& line : request.Headers) {
    // A failed append returns null and leaves the old list intact, so that one line is dropped and
    // the others are still sent.
    if (curl_slist* grown = curl.curl_slist_append(list, line.c_str())) list = grown;
  }
  const CurlList headers(list, {&curl});
  if (headers) curl.curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
  if (!request.UserAgent.empty()) curl.curl_easy_setopt(h, CURLOPT_USERAGENT, request.UserAgent.c_str());
  curl.curl_easy_setopt(h, CURLOPT_COOKIEFILE, "");
  curl.curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  // A sixth redirect ends the transfer with an error. After a 301, 302 or 303 libcurl by default
  // continues a POST as a GET.
  curl.curl_easy_setopt(h, CURLOPT_MAXREDIRS, 5L);
  if (request.Post) {
    curl.curl_easy_setopt(h, CURLOPT_POST, 1L);
    curl.curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.Body.data());
    curl.curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.Body.size()));
  } else {
    curl.curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
  }
  session.CollectDownload(limit);
  result = session.Perform();
  body = session.download();
  return result;
}

}  // namespace zorv::net
