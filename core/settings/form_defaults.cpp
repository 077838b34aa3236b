// The defaults a form template starts from: every per-form setting back to
// its declared default before a template is loaded, so that what a stored
// template lacks never comes from the template loaded before it.
#include "common/scoped_flag.h"
#include "core/settings/settings_store_files.h"
#include "core/settings/settings_stores.h"

namespace zorv {
namespace {

// Form.Text is the name of the current entry of the form list, not a value
// of the template.
bool IsTemplateValue(const SettingDeclaration& d, std::uint8_t bits) {
  return (d.stores & bits) && d.name != S::Form_Text.name();
}

}  // namespace

void ResetFormSettings(Process& rt) {
  const ScopedFlag switching(rt.SwitchInProgress);
  for (const auto& d : SettingsTable())
    if (IsTemplateValue(d, StoreForm | StoreFormLanguage)) rt.settings.reset(d);
  // Controls of the template that no store keeps.
  for (TextSetting setting : {S::PaperSize_Text, S::BarCodesToRecognize_Checked, S::BarCodesScanDirections_Checked,
                              S::BarcodesTakeOutPages_Checked})
    rt.settings.reset(setting);
  rt.stores.Cache[static_cast<int>(StoreId::FormLanguage)].clear();
  rt.stores.Cache[static_cast<int>(StoreId::Form)].clear();
}

void ClearFormSettings(Process& rt) {
  const ScopedFlag switching(rt.SwitchInProgress);
  for (const auto& d : SettingsTable())
    if (IsTemplateValue(d, StoreFormLanguage)) rt.settings.reset(d);
}

}  // namespace zorv
