#include "platform/net/http_request.h"

#include <curl/curl.h>

#include <memory>

namespace zorv::net {
namespace {

struct SlistFree {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

}  // namespace

TransferResult SendHttpRequest(const HttpRequest& request, const TransferOptions& options, std::size_t limit,
                               std::string& body) {
  CurlSession session;
  TransferResult result;
  std::string error;
  if (!session.Configure(request.Url, options, error)) {
    result.Code = CURLE_FAILED_INIT;
    result.Error = error;
    return result;
  }
  CURL* h = session.handle();
  curl_slist* list = nullptr;
  for (const std::string& line : request.Headers) {
    if (curl_slist* grown = curl_slist_append(list, line.c_str())) list = grown;
  }
  const std::unique_ptr<curl_slist, SlistFree> headers(list);
  if (headers) curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
  if (!request.UserAgent.empty()) curl_easy_setopt(h, CURLOPT_USERAGENT, request.UserAgent.c_str());
  curl_easy_setopt(h, CURLOPT_COOKIEFILE, "");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, 5L);
  if (request.Post) {
    curl_easy_setopt(h, CURLOPT_POST, 1L);
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.Body.data());
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.Body.size()));
  } else {
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
  }
  session.CollectDownload(limit);
  result = session.Perform();
  body = session.download();
  return result;
}

}  // namespace zorv::net
