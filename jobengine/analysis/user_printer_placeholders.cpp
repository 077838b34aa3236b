#include "jobengine/analysis/user_printer_placeholders.h"

#include <array>

#include "common/text/text_helpers.h"
#include "core/tables/users_table.h"

namespace zorv {
namespace {

// The twelve printer selections of a form and their trays.
constexpr std::pair<TextSetting, TextSetting> kSelections[] = {
    {S::PrinterList1_Text, S::PrinterListTray1_Text},
    {S::PrinterList2_Text, S::PrinterListTray2_Text},
    {S::PrinterList3_Text, S::PrinterListTray3_Text},
    {S::PrinterList4_Text, S::PrinterListTray4_Text},
    {S::PrinterListReduce1_Text, S::PrinterListReduceTray1_Text},
    {S::PrinterListReduce2_Text, S::PrinterListReduceTray2_Text},
    {S::PrinterListReduce3_Text, S::PrinterListReduceTray3_Text},
    {S::PrinterListReduce4_Text, S::PrinterListReduceTray4_Text},
    {S::PrinterListExtra1_Text, S::PrinterListExtraTray1_Text},
    {S::PrinterListExtra2_Text, S::PrinterListExtraTray2_Text},
    {S::PrinterListExtra3_Text, S::PrinterListExtraTray3_Text},
    {S::PrinterListExtra4_Text, S::PrinterListExtraTray4_Text},
};

}  // namespace

std::string UserPrinterPlaceholder(int n) { return "[Print to User printer #" + std::to_string(n) + "]"; }

TextSetting ViewerPrinterSetting(int n) {
  static constexpr std::array kPrinters{S::Printer1_Text, S::Printer2_Text, S::Printer3_Text, S::Printer4_Text,
                                        S::Printer5_Text};
  return kPrinters.at(n - 1);
}

SettingOverrides ResolveUserPrinterPlaceholders(const Process& rt, const JobState& job) {
  const Settings& s = rt.settings;
  const std::string& user = job.identity.UserName;
  SettingOverrides run;
  for (int n = 1; n <= 4; ++n) {
    if (!s.text(ViewerPrinterSetting(n)).empty()) continue;
    const std::string suffix = n == 1 ? std::string() : std::to_string(n);
    const std::string printer = GetUserField(rt.users, job.identity.JobOwnerLower, user, "Printer" + suffix);
    if (printer.empty()) continue;
    const std::string tray = GetUserField(rt.users, job.identity.JobOwnerLower, user, "PrinterTray" + suffix);
    for (const auto& [selection, traySelection] : kSelections) {
      std::string text = run.text(s, selection);
      if (!ReplaceAllIgnoreCase(text, UserPrinterPlaceholder(n), printer)) continue;
      run.set(selection, text);
      run.set(traySelection, tray);
    }
  }
  return run;
}

int UserPrinterOfLine(std::string_view line) {
  for (int n = 1; n <= 4; ++n)
    if (line.find("printer #" + std::to_string(n) + "]") != std::string_view::npos) return n;
  return 0;
}

}  // namespace zorv
