// What a user edit of a form-page setting sets off beyond marking the
// settings changed (the letterhead previews, the mail body, PDF/X against
// PDF/A, the print-attachment boxes, the business number's colour), and the
// small helpers of those pages.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/console_session.h"

namespace zorv {

namespace tts {
class TextToSpeech;
}

// Called for every user edit of `control` (after the settings are marked).
void FormPagesSettingEdited(ConsoleSession& session, std::string_view control);

// The "print the mail's attachments" boxes disabled now: each is usable
// only while its copy prints the extra files.
std::vector<std::string> DisabledAttachmentBoxes(const Settings& settings);

// Escape in the printer's start sequence: "<esc>" at the caret (a byte
// offset); the new text and caret.
std::pair<std::string, std::size_t> InsertEscapeMark(const std::string& text, std::size_t caret);

// The business number as the field shows it: true when it passes its check.
bool BusinessNumberAccepted(const Settings& settings);
// "Search" beside the business number: the register's name and locality
// of the vendor; a failure is logged.
void LookUpVendorBusinessNumber(ConsoleSession& session);
// The date test field: `text` read in the default date order.
std::string DateTestResult(const ConsoleSession& session, const std::string& text);

enum class BrandLogo { Invoice, Maker };
// Ctrl+Alt and the right button on a logo's hot spot switch the home page
// between the e-invoice buttons and the normal bar.
void LogoPressed(ConsoleSession& session, BrandLogo logo, int x, int y, bool ctrlAlt, bool rightButton);

// "Play" on the voice page: `previous` is stopped and the voice text, made
// one line and expanded, is spoken by a new speech that the caller keeps
// and polls (nullptr when nothing could be spoken; the reason is logged).
std::unique_ptr<tts::TextToSpeech> StartVoiceTest(ConsoleSession& session, std::unique_ptr<tts::TextToSpeech> previous);
// A track bar of the voice page moved: a voice test still speaking takes the
// volume (100 - MP3Volume), rate (-MP3Rate) and pitch (-MP3Pitch) now set
// and goes on from the word being spoken. False when the speech ended or
// failed (the reason is logged): the caller lets it go.
bool RetuneVoiceTest(ConsoleSession& session, tts::TextToSpeech& speech);

}  // namespace zorv
