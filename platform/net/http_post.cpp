/*
 * Sends one POST on a session of its own and hands the collected reply to the caller, also when
 * the transfer failed.
 */
#include "platform/net/http_post.h"

#include "platform/net/curl_library.h"

namespace zorv::net {

TransferResult HttpPost(const std::string& url, const TransferOptions& options, const std::string& contentType,
                        const std::string& body, std::size_t limit, std::string& reply) {
  CurlSession session;
  TransferResult result;
  if (Outcome configured = session.Configure(url, options); configured.failed()) {
    result.Code = CURLE_FAILED_INIT;
    result.Error = configured.Failure;
    return result;
  }
  const std::string header = "Content-Type: " + contentType;
  const CurlLibrary& curl = session.library();
  // libcurl keeps only a pointer to the list, so `headers` has to live until Perform has returned.
  const CurlList headers(curl.curl_slist_append(nullptr, header.c_str()), {&curl});
  CURL* handle = session.handle();
  curl.curl_easy_setopt(handle, CURLOPT_POST, 1L);
  // The bytes are not copied either: `body` must stay unchanged through Perform. The explicit size
  // below lets it contain zero bytes.
  curl.curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body.data());
  curl.curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  curl.curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
  curl.curl_easy_setopt(handle, CURLOPT_FAILONERROR, 1L);
  session.CollectDownload(limit);
  result = session.Perform();
  reply = session.download();
  return result;
}

}  // namespace zorv::net
