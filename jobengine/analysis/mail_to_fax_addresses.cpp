// The mail-to-fax gateway's addresses among a page's e-mail recipients.
#include "common/text/text_helpers.h"
#include "core/settings/derived_settings.h"
#include "jobengine/analysis/mail_to_fax_addresses.h"

namespace zorv {
namespace {

// The gateway's domain when one is in use ("@..." of at least 5 characters).
std::string GatewayDomain(const Process& rt) {
  const std::string domain = MailToFaxDomain(rt.settings);
  if (rt.settings.checked(S::UseMSFax_Checked) || CharCount(domain) < 5 || domain.find('@') == std::string::npos)
    return {};
  return ToLower(domain);
}

std::string Filter(std::string_view items, const std::string& domain, bool keep) {
  std::string out, rest(items);
  while (!rest.empty()) {
    const std::string item = SplitFirst(rest, "\t");
    if (item.empty()) continue;
    // A gateway address ends with the domain, as the senders decide.
    if (ToLower(Trim(item)).ends_with(domain) == keep) out += item + "\t";
  }
  return out;
}

}  // namespace

std::string KeepMailToFaxAddresses(const Process& rt, std::string_view items) {
  const std::string domain = GatewayDomain(rt);
  return domain.empty() ? std::string() : Filter(items, domain, true);
}

std::string DropMailToFaxAddresses(const Process& rt, std::string_view items) {
  const std::string domain = GatewayDomain(rt);
  return domain.empty() ? std::string(items) : Filter(items, domain, false);
}

}  // namespace zorv
