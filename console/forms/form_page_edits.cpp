#include "console/forms/form_page_edits.h"

#include "common/text/text_helpers.h"
#include "console/forms/html_body_editor.h"
#include "console/forms/letterhead_previews.h"
#include "core/job/variable_engine.h"
#include "core/log/job_log.h"
#include "delivery/database/business_number.h"
#include "delivery/mail/html_mail_body.h"
#include "jobengine/analysis/normalise_date.h"
#include "platform/tts/text_to_speech.h"

namespace zorv {
namespace {

struct AttachmentBox {
  const char* Control;
  BoolSetting Box;
  BoolSetting Dependent;
  const char* DependentControl;
};
const AttachmentBox kAttachmentBoxes[] = {
    {"PrintAttachmentsMD1", S::PrintAttachmentsMD1_Checked, S::PrintAttachmentsMD11_Checked, "PrintAttachmentsMD11"},
    {"PrintAttachmentsMD2", S::PrintAttachmentsMD2_Checked, S::PrintAttachmentsMD21_Checked, "PrintAttachmentsMD21"},
    {"PrintAttachmentsMD3", S::PrintAttachmentsMD3_Checked, S::PrintAttachmentsMD31_Checked, "PrintAttachmentsMD31"},
    {"PrintAttachmentsMD4", S::PrintAttachmentsMD4_Checked, S::PrintAttachmentsMD41_Checked, "PrintAttachmentsMD41"},
    {"PrintAttachmentsRPO1", S::PrintAttachmentsRPO1_Checked, S::PrintAttachmentsRPO11_Checked, "PrintAttachmentsRPO11"},
    {"PrintAttachmentsRPO2", S::PrintAttachmentsRPO2_Checked, S::PrintAttachmentsRPO21_Checked, "PrintAttachmentsRPO21"},
    {"PrintAttachmentsRPO3", S::PrintAttachmentsRPO3_Checked, S::PrintAttachmentsRPO31_Checked, "PrintAttachmentsRPO31"},
    {"PrintAttachmentsRPO4", S::PrintAttachmentsRPO4_Checked, S::PrintAttachmentsRPO41_Checked, "PrintAttachmentsRPO41"},
};

std::string Digits(std::string_view text) {
  std::string digits;
  for (char c : text)
    if (c != ' ') digits += c;
  return digits;
}

// The track bars stand upside down: their top is the loudest, fastest, highest.
void TuneVoice(const Settings& set, tts::TextToSpeech& speech) {
  speech.SetVolume(100 - static_cast<int>(set.value(S::MP3Volume_Position)));
  speech.SetRate(-static_cast<int>(set.value(S::MP3Rate_Position)));
  speech.SetPitch(-static_cast<int>(set.value(S::MP3Pitch_Position)));
}

}  // namespace

void FormPagesSettingEdited(ConsoleSession& s, std::string_view control) {
  if (control == "Watermark1" || control == "Watermark2" || control == "Watermark3") {
    RefreshPdfPreviews(s);
  } else if (control == "HTMLBody") {
    HtmlBodyChanged(s);
  } else if (control == "pdfxx" || control == "pdfax") {
    PdfStandardChosen(s, control == "pdfxx");
  } else {
    for (const AttachmentBox& b : kAttachmentBoxes)
      if (control == b.Control && !s.rt.settings.checked(b.Box))
        s.rt.settings.setChecked(b.Dependent, false, SettingOrigin::User);
  }
}

std::vector<std::string> DisabledAttachmentBoxes(const Settings& settings) {
  std::vector<std::string> disabled;
  for (const AttachmentBox& b : kAttachmentBoxes)
    if (!settings.checked(b.Box)) disabled.emplace_back(b.DependentControl);
  return disabled;
}

std::pair<std::string, std::size_t> InsertEscapeMark(const std::string& text, std::size_t caret) {
  constexpr std::string_view kMark = "<esc>";
  caret = std::min(caret, text.size());
  std::string out = text;
  out.insert(caret, kMark);
  return {out, caret + kMark.size()};
}

bool BusinessNumberAccepted(const Settings& settings) {
  return CheckBusinessNumber(Digits(settings.text(S::BilvaneVendorABN_Text)));
}

void LookUpVendorBusinessNumber(ConsoleSession& s) {
  Process& rt = s.rt;
  const BusinessLookup found = LookupBusinessNumber(rt, s.job, Digits(rt.settings.text(S::BilvaneVendorABN_Text)));
  if (!found.Error.empty()) {
    WriteLog(rt, "Business number look-up: " + found.Error, LogDetail);
    return;
  }
  if (!found.Entry) return;
  rt.settings.set(S::BilvaneVendorCompanyName_Text, found.Entry->CompanyName, SettingOrigin::User);
  rt.settings.set(S::BilvaneVendorSuburb_Text, found.Entry->Suburb, SettingOrigin::User);
  rt.settings.set(S::BilvaneVendorState_Text, found.Entry->State, SettingOrigin::User);
  rt.settings.set(S::BilvaneVendorPostcode_Text, found.Entry->Postcode, SettingOrigin::User);
}

std::string DateTestResult(const ConsoleSession& s, const std::string& text) {
  return NormaliseDate(text, s.rt.settings.text(S::DefaultDateSequence_Text));
}

void LogoPressed(ConsoleSession& s, BrandLogo logo, int x, int y, bool ctrlAlt, bool rightButton) {
  if (!ctrlAlt || !rightButton) return;
  const bool hit = logo == BrandLogo::Invoice ? (x > 480 && x < 490 && y > 81 && y <= 90)
                                              : (x > 258 && x <= 313 && y > 277 && y <= 324);
  if (hit) s.view.Forms.InvoiceHomeLayout = !s.view.Forms.InvoiceHomeLayout;
}

std::unique_ptr<tts::TextToSpeech> StartVoiceTest(ConsoleSession& s, std::unique_ptr<tts::TextToSpeech> previous) {
  if (previous) previous->Stop();
  previous.reset();
  Process& rt = s.rt;
  const Settings& set = rt.settings;
  std::string lines;
  for (const std::string& line : set.lines(S::VoiceText_Lines)) lines += line + "\r\n";
  const std::string text = ApplyVariables(rt, s.job, OneLineText(lines), "");
  try {
    auto speech = std::make_unique<tts::TextToSpeech>();
    const std::string voice = Trim(set.text(S::VoiceLanguageBox_Text));
    const auto& voices = speech->Voices();
    for (std::size_t i = 0; i < voices.size(); ++i)
      if (!voice.empty() && !EqualsIgnoreCase(voice, "DEFAULT") && ContainsIgnoreCase(voices[i].Name, voice)) {
        speech->SelectVoice(static_cast<int>(i));
        break;
      }
    TuneVoice(set, *speech);
    speech->Speak(text);
    return speech;
  } catch (const std::exception& e) {
    WriteLog(rt, std::string("The voice text could not be spoken: ") + e.what(), LogDetail);
    return nullptr;
  }
}

bool RetuneVoiceTest(ConsoleSession& s, tts::TextToSpeech& speech) {
  TuneVoice(s.rt.settings, speech);
  try {
    speech.Retune();
    return !speech.DeliverEvents();
  } catch (const std::exception& e) {
    WriteLog(s.rt, std::string("The voice text could not be spoken: ") + e.what(), LogDetail);
    return false;
  }
}

}  // namespace zorv
