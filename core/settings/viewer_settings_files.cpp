#include "core/settings/viewer_settings_files.h"

#include <filesystem>

#include "common/files/path_rules.h"
#include "common/text/text_helpers.h"
#include "core/settings/settings_store_ini.h"

namespace zorv {
namespace {

constexpr std::string_view kWindowSection = "TForm1", kDialogSection = "TForm2";

std::string ScanSection(const Process& rt) {
  const std::string number = Trim(rt.settings.text(S::FormNumber_Text));
  return number.empty() ? "--" : number;
}

}  // namespace

std::vector<const SettingDeclaration*> ViewerStoreKeys(std::uint16_t store) {
  std::vector<const SettingDeclaration*> keys;
  for (const SettingDeclaration& d : SettingsTable())
    if (d.stores & store) keys.push_back(&d);
  return keys;
}

void RestoreViewerSettings(Process& rt, const ViewerSettingsFiles& files) {
  RestoreIniSection(rt, files.Settings, kWindowSection, ViewerStoreKeys(StoreViewer));
  RestoreIniSection(rt, files.Settings, kDialogSection, ViewerStoreKeys(StoreViewerDialog));
  RestoreIniSection(rt, files.ScanTemplate, ScanSection(rt), ViewerStoreKeys(StoreViewerScan));
}

Outcome SaveViewerSettings(Process& rt, const ViewerSettingsFiles& files) {
  // The user's folder keeps other accounts out; jobs read the printers here.
  Outcome o = SaveIniSection(rt, files.Settings, kWindowSection, ViewerStoreKeys(StoreViewer), false);
  if (!o.failed()) o = SaveIniSection(rt, files.Settings, kDialogSection, ViewerStoreKeys(StoreViewerDialog), false);
  if (o.failed()) return o;
  return SaveIniSection(rt, files.ScanTemplate, ScanSection(rt), ViewerStoreKeys(StoreViewerScan), false);
}

std::string FindFileIgnoringCase(const std::string& folder, const std::string& name) {
  const std::string exact = JoinPath(folder, name);
  std::error_code ec;
  if (std::filesystem::exists(exact, ec)) return exact;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (EqualsIgnoreCase(it->path().filename().string(), name)) return it->path().string();
  return exact;
}

}  // namespace zorv
