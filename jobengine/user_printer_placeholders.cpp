#include "jobengine/user_printer_placeholders.h"

#include "common/text_helpers.h"
#include "core/users_table.h"

namespace zorv {
namespace {

// The twelve printer selections of a form and their trays.
constexpr std::pair<std::string_view, std::string_view> kSelections[] = {
    {"PrinterList1.Text", "PrinterListTray1.Text"},
    {"PrinterList2.Text", "PrinterListTray2.Text"},
    {"PrinterList3.Text", "PrinterListTray3.Text"},
    {"PrinterList4.Text", "PrinterListTray4.Text"},
    {"PrinterListReduce1.Text", "PrinterListReduceTray1.Text"},
    {"PrinterListReduce2.Text", "PrinterListReduceTray2.Text"},
    {"PrinterListReduce3.Text", "PrinterListReduceTray3.Text"},
    {"PrinterListReduce4.Text", "PrinterListReduceTray4.Text"},
    {"PrinterListExtra1.Text", "PrinterListExtraTray1.Text"},
    {"PrinterListExtra2.Text", "PrinterListExtraTray2.Text"},
    {"PrinterListExtra3.Text", "PrinterListExtraTray3.Text"},
    {"PrinterListExtra4.Text", "PrinterListExtraTray4.Text"},
};

}  // namespace

std::string UserPrinterPlaceholder(int n) { return "[Print to User printer #" + std::to_string(n) + "]"; }

std::string ViewerPrinterSetting(int n) { return "Printer" + std::to_string(n) + ".Text"; }

void ResolveUserPrinterPlaceholders(Runtime& rt) {
  Settings& s = rt.settings;
  const std::string& user = rt.job.identity.UserName;
  for (int n = 1; n <= 4; ++n) {
    if (!s.text(ViewerPrinterSetting(n)).empty()) continue;
    const std::string suffix = n == 1 ? std::string() : std::to_string(n);
    const std::string printer = GetUserField(rt, user, "Printer" + suffix);
    if (printer.empty()) continue;
    const std::string tray = GetUserField(rt, user, "PrinterTray" + suffix);
    for (const auto& [selection, traySelection] : kSelections) {
      std::string text = s.text(selection);
      if (!ReplaceAllIgnoreCase(text, UserPrinterPlaceholder(n), printer)) continue;
      s.set(selection, text);
      s.set(traySelection, tray);
    }
  }
}

std::string ResolveUserPrinterLine(const Runtime& rt, const std::string& line) {
  for (int n = 1; n <= 4; ++n)
    if (line.find("printer #" + std::to_string(n) + "]") != std::string::npos)
      return rt.settings.text(ViewerPrinterSetting(n)) + " [up][" + std::to_string(n) + "]";
  return line;
}

}  // namespace zorv
