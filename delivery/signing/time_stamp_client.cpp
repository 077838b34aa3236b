#include "delivery/signing/time_stamp_client.h"

#include <stdexcept>

#include "common/text/text_helpers.h"
#include "core/log/job_log.h"
#include "platform/net/http_post.h"

namespace zorv {

signing::TimeStampExchange TimeStampClient(const Process& rt) {
  const std::string url = Trim(rt.settings.text(S::CertificateTimeStampURL_Text));
  return [&rt, url](const std::string& request) {
    WriteLog(rt, "Time stamp request to " + url, LogDebug4);
    net::TransferOptions options;
    options.Limits.Connect = std::chrono::seconds(20);
    options.Limits.Overall = std::chrono::seconds(60);
    options.Tls.MinTls12 = true;
    std::string reply;
    const net::TransferResult result =
        net::HttpPost(url, options, "application/timestamp-query", request, 1 << 20, reply);
    if (!result.ok()) throw std::runtime_error("Time stamp request to " + url + " failed: " + result.Error);
    return reply;
  };
}

}  // namespace zorv
