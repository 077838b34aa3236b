#include "console/delivery_setup/delivery_setup.h"

#include <algorithm>

#include "console/console_controls.h"
#include "console/delivery_setup/fax_setup.h"
#include "console/settings/settings_editing.h"

namespace zorv {
namespace {

constexpr std::string_view kFooterOn = "E-Mail settings";
constexpr std::string_view kFooterOff = "E-Mail settings NCP";

// Variables whose "Attach" flag counts for the export attachments.
constexpr std::size_t kAttachFlags = 199;

bool IsAttachmentType(std::string_view control) {
  for (std::string_view c : {"PDFBtn", "TIFBtn", "XLSBtn", "XLTBtn", "TXTBtn", "XMLBtn", "MP3Btn"})
    if (c == control) return true;
  return false;
}

bool IsFaxNumberRule(std::string_view control) {
  for (std::string_view c : {"MSFaxUseConversion", "MSFaxDialingPrefix", "MSFaxDefaultCountryCode", "MSFaxAreaCodePrefix",
                             "MSFaxInternationalAccessNumber", "MSFaxRemoveCountryCode", "MSFaxCountryOutputPrefix"})
    if (c == control) return true;
  return false;
}

BoolSetting CheckedOf(std::string_view control) { return BoolSetting::Named(std::string(control) + ".Checked"); }

}  // namespace

bool IsUnsavedTestInput(std::string_view control) {
  for (std::string_view c :
       {"TestNumber", "TestNumber1", "TestNumber2", "MSFaxTestNumber", "SMSTestMessageTo", "SMSTestMessageText"})
    if (c == control) return true;
  return false;
}

void KeepOneOfSet(ConsoleSession& s, std::string_view control) {
  const ConsoleControl* chosen = FindConsoleControl(control);
  if (!chosen || chosen->Kind != WidgetKind::Radio) return;
  Settings& set = s.rt.settings;
  if (!set.checked(CheckedOf(control))) return;
  for (const ConsoleControl& row : ConsoleControlRows())
    if (row.Kind == WidgetKind::Radio && row.Items == chosen->Items && row.Control != control)
      set.setChecked(CheckedOf(row.Control), false);
}

void DeliverySetupEdited(ConsoleSession& s, std::string_view control) {
  KeepOneOfSet(s, control);
  if (control == "UseUsersTSID") WriteFaxIdentityChoice(s);
  if (IsAttachmentType(control)) CheckAttachmentTypes(s);
  PreviewDialledNumber(s, control);
  if (IsFaxNumberRule(control)) PreviewDialledNumber(s, "MSFaxTestNumber");
  if (IsSharedAccountControl(control)) MirrorSharedAccount(s);
}

void CheckAttachmentTypes(ConsoleSession& s) {
  const Settings& set = s.rt.settings;
  const auto down = [&set](BoolSetting b) { return set.checked(b); };
  const auto& rows = s.rt.colours.Rows;
  const bool anyAttach = std::any_of(rows.begin(), rows.begin() + static_cast<long>(std::min(rows.size(), kAttachFlags)),
                                     [](const ColorRow& r) { return r.Xml; });
  if ((down(S::XMLBtn_Down) || down(S::XLSBtn_Down) || down(S::XLTBtn_Down) || down(S::TXTBtn_Down)) && !anyAttach)
    s.prompter.Inform(PromptKind::Info,
                      "Note that there are no attachment fields\r\nspecified in the \"Variables\" tab.\r\n\r\nPlease "
                      "mark the fields to include\r\nin the \"Attach\" checkboxes in the\r\n\"Variables\" tab to "
                      "produce this attachment.");
  if (!down(S::PDFBtn_Down) && !down(S::TIFBtn_Down) && !down(S::XLSBtn_Down) && !down(S::XLTBtn_Down) &&
      !down(S::TXTBtn_Down) && !down(S::XMLBtn_Down) && !down(S::MP3Btn_Down))
    s.prompter.Inform(PromptKind::Info,
                      "Note that no attachment\r\nfiles have been selected!\r\n\r\nOnly the email subject and\r\nthe "
                      "email body will be sent.");
}

void ToggleMailFooter(ConsoleSession& s) {
  Settings& set = s.rt.settings;
  set.set(S::EmailImage_Hint, set.text(S::EmailImage_Hint) == kFooterOn ? kFooterOff : kFooterOn);
  ApplyConsoleSettings(s);
}

}  // namespace zorv
