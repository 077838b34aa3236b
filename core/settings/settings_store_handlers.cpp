// What the stores' restore and save handlers derive from the loaded values.
#include "common/text/text_helpers.h"
#include "common/text/text_scrambler.h"
#include "core/tables/connection_fields.h"
#include "core/tables/form_definitions.h"
#include "core/settings/settings_stores.h"

namespace zorv {
namespace {

constexpr auto kRestore = SettingOrigin::Restore;

// One "1" or "0" per item, from a caption that may be shorter or hold other characters.
std::string ItemFlags(std::string_view caption, std::size_t items) {
  std::string flags(items, '0');
  for (std::size_t i = 0; i < items && i < caption.size(); ++i)
    if (caption[i] == '1') flags[i] = '1';
  return flags;
}

// Entries 2-9 and 12-25 of the form list belong to the first brand's own forms.
void ReserveBrandForms(Process& rt) {
  auto items = rt.settings.lines(S::Form_Items);
  bool changed = false;
  for (std::size_t i = 0; i < items.size() && i <= 25; ++i) {
    if (i < 2 || (i > 9 && i < 12)) continue;
    std::string entry = items[i];
    if (entry.empty()) entry = PadLeft(std::to_string(i + 1), 2, '0') + ". Reserved";
    else ReplaceAllExact(entry, "Enter Form Name here.....", "Reserved");
    changed = changed || entry != items[i];
    items[i] = entry;
  }
  if (changed) rt.settings.setLines(S::Form_Items, items, kRestore);
}

std::string CurrentFormNumber(const Process& rt) { return PadLeft(std::to_string(rt.CurrentFormIndex + 1), 2, '0'); }

}  // namespace

void DeriveFromGlobalSettings(Process& rt) {
  Settings& s = rt.settings;
  // The certificate password is stored only scrambled.
  auto plain = UnscrambleText(s.text(S::CertificatePasswordEncrypt_Text));
  s.set(S::CertificatePassword_Text, plain.value_or(""), kRestore);
  ShowConnectionDatabase(rt);
  ShowTriggerConnectionDatabase(rt);
  if (rt.brand.BrandMode == BrandKind::Erp) ReserveBrandForms(rt);
}

// The colour table follows the per-form store; everything else these do
// concerns the console's controls.
void SelectCurrentFormDefinition(Process& rt, JobState& job) { SelectFormDefinition(rt, job, CurrentFormNumber(rt)); }

Outcome SaveCurrentFormTables(Process& rt, JobState& job) {
  rt.services.SavePrinterChecks(rt, job);
  return SaveColorTable(rt, job, CurrentFormNumber(rt));
}


void UnpackBarcodeLists(Process& rt) {
  Settings& s = rt.settings;
  const std::string recognize = ItemFlags(s.text(S::barcodestorecognizex_Caption) + std::string(27, '0'), 13);
  s.set(S::BarCodesToRecognize_Checked, recognize, kRestore);
  std::string directions = s.text(S::barcodesscandirectionsx_Caption);
  if (directions.empty() || directions == "0000") directions = "1000";
  s.set(S::BarCodesScanDirections_Checked, ItemFlags(directions, 4), kRestore);
  s.set(S::BarcodesTakeOutPages_Checked, ItemFlags(s.text(S::barcodestakeoutpagesx_Caption), 1), kRestore);
}

void PackBarcodeLists(Process& rt) {
  Settings& s = rt.settings;
  s.set(S::barcodestorecognizex_Caption, ItemFlags(s.text(S::BarCodesToRecognize_Checked), 13));
  std::string directions = ItemFlags(s.text(S::BarCodesScanDirections_Checked), 4);
  if (directions == "0000") {
    // No direction at all scans to the right.
    directions = "1000";
    s.set(S::BarCodesScanDirections_Checked, directions);
  }
  s.set(S::barcodesscandirectionsx_Caption, directions);
  s.set(S::barcodestakeoutpagesx_Caption, ItemFlags(s.text(S::BarcodesTakeOutPages_Checked), 1));
}

}  // namespace zorv
