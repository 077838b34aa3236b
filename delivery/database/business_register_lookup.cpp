// The company register's page for a business number, over HTTP.
#include "common/text/text_helpers.h"
#include "core/job/variable_engine.h"
#include "delivery/database/business_number.h"
#include "platform/net/http_get.h"

namespace zorv {

// The checks run in a fixed order: without an address the result is empty and carries no error,
// and a number that fails CheckBusinessNumber is turned away before any request is made.
BusinessLookup LookupBusinessNumber(const Process& rt, JobState& job, std::string_view number) {
  std::string address = Trim(ApplyVariables(rt, job, rt.settings.text(S::BusinessRegisterAddress_Text), ""));
  if (address.empty()) return {};
  while (!address.empty() && address.back() == '/') address.pop_back();
  if (!CheckBusinessNumber(number)) return {std::nullopt, "not a valid business number: " + std::string(number)};
  net::TransferOptions options;
  options.Limits.Connect = std::chrono::seconds(3);
  options.Limits.Overall = std::chrono::seconds(30);
  // The console's proxy, or none.
  const std::string proxy = Trim(rt.settings.text(S::ProxyName_Text));
  const long long proxyPort = rt.settings.value(S::ProxyPort_Value);
  // The port is appended only when it is positive: "proxy" with 8080 becomes "proxy:8080", while
  // port 0 leaves the text as entered. An empty proxy text stays empty whatever the port.
  options.Proxy.Url = proxy.empty() || proxyPort <= 0 ? proxy : proxy + ":" + std::to_string(proxyPort);
  std::string page;
  const net::TransferResult result =
      net::HttpGet(address + "/cgi-bin/gns030c?FORMID=gns010s1&ACN=" + std::string(number), options, 1 << 20, page);
  if (!result.ok()) return {std::nullopt, result.Error};
  // The page is parsed only after a successful transfer.
  return {ParseBusinessRegisterPage(page), {}};
}

}  // namespace zorv
