// What the stores' restore and save handlers derive from the loaded values.
#include "common/text_helpers.h"
#include "common/text_scrambler.h"
#include "core/connection_fields.h"
#include "core/form_definitions.h"
#include "core/settings_stores.h"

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
void ReserveBrandForms(Runtime& rt) {
  auto items = rt.settings.lines("Form.Items");
  bool changed = false;
  for (std::size_t i = 0; i < items.size() && i <= 25; ++i) {
    if (i < 2 || (i > 9 && i < 12)) continue;
    std::string entry = items[i];
    if (entry.empty()) entry = PadLeft(std::to_string(i + 1), 2, '0') + ". Reserved";
    else ReplaceAllExact(entry, "Enter Form Name here.....", "Reserved");
    changed = changed || entry != items[i];
    items[i] = entry;
  }
  if (changed) rt.settings.setLines("Form.Items", items, kRestore);
}

std::string CurrentFormNumber(const Runtime& rt) { return PadLeft(std::to_string(rt.CurrentFormIndex + 1), 2, '0'); }

}  // namespace

void FormStorage2RestorePlacement(Runtime& rt) {
  Settings& s = rt.settings;
  // The certificate password is stored only scrambled.
  auto plain = UnscrambleText(s.text("CertificatePasswordEncrypt.Text"));
  s.set("CertificatePassword.Text", plain.value_or(""), kRestore);
  const std::string& mailToFax = s.text("Mail2Fax.Text");
  if (StartsWith(mailToFax, "@") && !s.checked("UseMailToFaxService.Checked")) rt.job.MailToFaxDomain = mailToFax;
  ShowConnectionDatabase(rt);
  ShowTriggerConnectionDatabase(rt);
  if (rt.brand.BrandMode == BrandKind::Erp) ReserveBrandForms(rt);
}

// The colour table follows the per-form store; everything else these do
// concerns the console's controls.
void FormStorage3RestorePlacement(Runtime& rt) { SelectFormDefinition(rt, CurrentFormNumber(rt)); }

void FormStorage3SavePlacement(Runtime& rt) {
  ReapplyFormStorage1Save(rt);
  SaveColorTable(rt, CurrentFormNumber(rt));
}

void ReapplyFormStorage1(Runtime& rt) { rt.services.RestorePrinterChecks(rt); }
void ReapplyFormStorage2(Runtime& rt) { FormStorage2RestorePlacement(rt); }
void ReapplyFormStorage3(Runtime& rt) { FormStorage3RestorePlacement(rt); }
void ReapplyFormStorage1Save(Runtime& rt) { rt.services.SavePrinterChecks(rt); }

void UnpackBarcodeLists(Runtime& rt) {
  Settings& s = rt.settings;
  const std::string recognize = ItemFlags(s.text("barcodestorecognizex.Caption") + std::string(27, '0'), 13);
  s.set("BarCodesToRecognize.Checked", recognize, kRestore);
  rt.job.ReadBarcodes = recognize.find('1') != std::string::npos;
  std::string directions = s.text("barcodesscandirectionsx.Caption");
  if (directions.empty() || directions == "0000") directions = "1000";
  s.set("BarCodesScanDirections.Checked", ItemFlags(directions, 4), kRestore);
  s.set("BarcodesTakeOutPages.Checked", ItemFlags(s.text("barcodestakeoutpagesx.Caption"), 1), kRestore);
}

void PackBarcodeLists(Runtime& rt) {
  Settings& s = rt.settings;
  s.set("barcodestorecognizex.Caption", ItemFlags(s.text("BarCodesToRecognize.Checked"), 13));
  std::string directions = ItemFlags(s.text("BarCodesScanDirections.Checked"), 4);
  if (directions == "0000") {
    // No direction at all scans to the right.
    directions = "1000";
    s.set("BarCodesScanDirections.Checked", directions);
  }
  s.set("barcodesscandirectionsx.Caption", directions);
  s.set("barcodestakeoutpagesx.Caption", ItemFlags(s.text("BarcodesTakeOutPages.Checked"), 1));
}

}  // namespace zorv
