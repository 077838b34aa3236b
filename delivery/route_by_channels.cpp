// A "b1" post-processing code: the document names its delivery channels by
// letter (E e-mail, S SMS, F fax, P print) and the page's lists follow.
#include "common/text_helpers.h"
#include "delivery/delivery_services.h"

namespace zorv {
namespace {

std::string Items(std::string_view items, bool (*keep)(const std::string& lowerItem, const std::string& arg),
                  const std::string& arg) {
  std::string out, rest(items);
  while (!rest.empty()) {
    const std::string item = SplitFirst(rest, "\t");
    if (!item.empty() && keep(ToLower(item), arg)) out += item + "\t";
  }
  return out;
}

bool Contains(const std::string& item, const std::string& part) { return item.find(part) != std::string::npos; }
bool Lacks(const std::string& item, const std::string& part) { return !Contains(item, part); }

}  // namespace

void RouteByChannels(Runtime& rt) {
  PageCommandState& page = rt.job.detection;
  std::string& code = page.PostProcessingCode;
  const std::string letters = code.size() > 2 ? code.substr(2) : std::string();
  const auto has = [&letters](char c) { return letters.find(c) != std::string::npos; };
  const std::string sms = ToLower(rt.settings.text("SMSDomain.Text"));
  const bool smsKnown = CharCount(sms) > 3;

  if (has('E') && !has('S') && smsKnown) page.PageEmailList = Items(page.PageEmailList, Lacks, sms);
  if (has('S') && !has('E')) {
    const std::string gateway = KeepMailToFaxAddresses(rt, page.PageEmailList);
    const std::string smsItems = smsKnown ? Items(page.PageEmailList, Contains, sms) : std::string();
    std::string kept;
    std::string rest = page.PageEmailList;
    while (!rest.empty()) {
      const std::string item = SplitFirst(rest, "\t");
      const std::string entry = item + "\t";
      if (!item.empty() && (("\t" + smsItems).find("\t" + entry) != std::string::npos ||
                            ("\t" + gateway).find("\t" + entry) != std::string::npos))
        kept += entry;
    }
    page.PageEmailList = kept;
  }
  if (!has('E') && !has('S')) page.PageEmailList = KeepMailToFaxAddresses(rt, page.PageEmailList);
  if (!has('F')) {
    page.PageFaxList.clear();
    page.PageEmailList = DropMailToFaxAddresses(rt, page.PageEmailList);
  }
  if (!has('P') && page.PageEmailList.empty() && page.PageFaxList.empty()) code += "P";
  if (code.size() > 2 && code.substr(2).find('P') != std::string::npos) rt.job.PageAlsoPrinted = true;
}

}  // namespace zorv
