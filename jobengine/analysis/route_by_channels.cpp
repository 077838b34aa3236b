// A "b1" post-processing code: the document names its delivery channels by
// letter (E e-mail, S SMS, F fax, P print) and the page's lists follow.
#include <functional>

#include "common/text/text_helpers.h"
#include "jobengine/analysis/mail_to_fax_addresses.h"
#include "jobengine/analysis/route_by_channels.h"

namespace zorv {
namespace {

// The items of a TAB-terminated list that `keep` accepts.
std::string KeepItems(std::string_view items, const std::function<bool(const std::string&)>& keep) {
  std::string out, rest(items);
  while (!rest.empty()) {
    const std::string item = SplitFirst(rest, "\t");
    if (!item.empty() && keep(item)) out += item + "\t";
  }
  return out;
}

}  // namespace

void RouteByChannels(const Process& rt, JobState& job) {
  PageCommandState& page = job.detection;
  std::string& code = page.PostProcessingCode;
  const std::string letters = code.size() > 2 ? code.substr(2) : std::string();
  const auto has = [&letters](char c) { return letters.find(c) != std::string::npos; };
  const std::string sms = ToLower(rt.settings.text(S::SMSDomain_Text));
  // An SMS address ends with the SMS domain, as the senders decide (an
  // address that only holds it, such as x@smsgroup.com, is a mail address);
  // a domain of three characters or fewer marks none.
  const auto isSms = [&sms](const std::string& item) {
    return CharCount(sms) > 3 && ToLower(Trim(item)).ends_with(sms);
  };

  if (has('E') && !has('S')) page.PageEmailList = KeepItems(page.PageEmailList, std::not_fn(isSms));
  if (has('S') && !has('E')) {
    const std::string gateway = KeepMailToFaxAddresses(rt, page.PageEmailList);
    page.PageEmailList =
        KeepItems(page.PageEmailList, [&](const std::string& item) { return isSms(item) || ListHasItem(gateway, item); });
  }
  if (!has('E') && !has('S')) page.PageEmailList = KeepMailToFaxAddresses(rt, page.PageEmailList);
  if (!has('F')) {
    page.PageFaxList.clear();
    page.PageEmailList = DropMailToFaxAddresses(rt, page.PageEmailList);
  }
  if (!has('P') && page.PageEmailList.empty() && page.PageFaxList.empty()) code += "P";
  if (code.size() > 2 && code.substr(2).find('P') != std::string::npos) job.PageAlsoPrinted = true;
}

}  // namespace zorv
