#include "jobengine/analysis/printer_selection.h"

#include "common/text/text_helpers.h"
#include "jobengine/analysis/user_printer_placeholders.h"

namespace zorv {
namespace {

// Routing codes that stay with the printer they follow, in the order they
// are protected before the text is split.
constexpr std::string_view kRoutingCodes[] = {
    "C0",   "C1",   "C2",   "C3",   "C0L0", "C1L0", "C2L0", "C3L0", "C0L1", "C1L1", "C2L1",
    "C3L1", "L0C0", "L0C1", "L0C2", "L0C3", "L1C0", "L1C1", "L1C2", "L1C3", "L0",   "L1"};

// Bytes that never occur in UTF-8 stand for the brackets of a routing code
// while the text is cut at "]".
constexpr char kOpen = '\xFA';
constexpr char kClose = '\xFB';

}  // namespace

std::vector<std::string> SelectedPrinterEntries(std::string_view selectionText) {
  std::string text(selectionText);
  for (std::string_view code : kRoutingCodes)
    ReplaceAllExact(text, "[" + std::string(code) + "]", kOpen + std::string(code) + kClose);
  std::vector<std::string> entries;
  while (!text.empty()) {
    std::string entry = SplitFirst(text, "]");
    ReplaceAllExact(entry, "[", "");
    entry = Trim(entry);
    if (entry.empty()) continue;
    ReplaceAllExact(entry, std::string(1, kOpen), "[");
    ReplaceAllExact(entry, std::string(1, kClose), "]");
    entries.push_back(entry);
  }
  return entries;
}

std::vector<std::string> CheckedPrinterListItems(const Process& rt, TextSetting setting) {
  const std::string& text = rt.settings.text(setting);
  std::vector<std::string> items;
  for (int n = 1; n <= 4; ++n)
    if (text.find(UserPrinterPlaceholder(n)) != std::string::npos) items.push_back(UserPrinterPlaceholder(n));
  // A placeholder is one item, checked above; its name is no printer.
  for (const std::string& entry : SelectedPrinterEntries(text)) {
    bool placeholder = false;
    for (int n = 1; n <= 4; ++n) placeholder = placeholder || "[" + entry + "]" == UserPrinterPlaceholder(n);
    if (!placeholder) items.push_back(entry);
  }
  return items;
}

}  // namespace zorv
