// The Voice page's work (Qt-free): the engine tuned from the page's
// settings, Play and Stop, saving the text as one audio file a page, and
// what is dropped on the page. The page exists only when the user's folder
// holds a folder "commute".
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/tts/text_to_speech.h"
#include "viewer/viewer_session.h"

namespace zorv {

struct SpeechPageState {
  std::unique_ptr<tts::TextToSpeech> Engine;  // made when first needed
  tts::SpeechEventHandler Events;             // the window's: progress and highlighting
  std::string SpeechText;                     // CR LF line ends
  bool Speaking = false;
};

bool CommuteFolderExists(const std::string& userFolder);

// The file types offered ("WAV", "MP3", "WMA", …, as the engine's indexes)
// and the index of a stored one: an unknown type is the first.
const std::vector<std::string>& ViewerSpeechFileTypes();
int ViewerSpeechFileTypeIndex(const std::string& type);
// The audio formats of a file type (VOX holds one channel only).
std::vector<std::string> ViewerSpeechFormats(const std::string& type);
// The voice a stored name means: that voice, else the first of the
// language "en", else the first naming English, else the first; -1 when
// there is none.
int ViewerVoiceIndex(const std::vector<tts::Voice>& voices, const std::string& stored);

// The engine, made on first use with the page's event handler; nullptr
// (after an error box) when speech cannot start.
tts::TextToSpeech* SpeechEngine(ViewerSession& session, SpeechPageState& page);
// Voice, file type, format, volume (100 - Volume), rate (-Rate) and pitch
// (-Pitch) from the settings.
void TuneSpeech(ViewerSession& session, tts::TextToSpeech& engine);

// Play: stops speech in progress, else speaks `shown` (what Edit1 holds;
// the text before when empty, the welcome sentence when that is empty too).
// What Edit1 shows afterwards.
std::string SpeakOrStop(ViewerSession& session, SpeechPageState& page, const std::string& shown);
// Delivers the engine's events; clears the flag once the text was spoken.
void PollSpeech(ViewerSession& session, SpeechPageState& page);

// Save: each page of `shown` (split at "<newpage>") into the next free
// "<MP3File><document> (0001).<type>"; `saving` is told each page and its
// file. A page that fails says "Failed to save file" and the next goes on.
void SaveSpeechFiles(ViewerSession& session, SpeechPageState& page, const std::string& shown,
                     const std::function<void(const std::string& page, const std::string& file)>& saving);

// Dropped files, in the order of the drop: pictures and PDF/TIFF files are
// copied into the scan tray, Word documents, text and RTF files become the
// speech text. True when pictures were copied (the tray is read next).
bool DropFiles(ViewerSession& session, SpeechPageState& page, const std::vector<std::string>& files,
               std::chrono::system_clock::time_point at);
// Dropped text becomes the speech text.
void DropText(ViewerSession& session, SpeechPageState& page, const std::string& text);
// Where a dropped picture is saved (as BMP) in the scan tray.
std::string DroppedPicturePath(ViewerSession& session, int files, std::chrono::system_clock::time_point at);

// The scan tray's pictures read and spoken; what Edit1 shows afterwards.
std::string ReadScanTrayAloud(ViewerSession& session, SpeechPageState& page);

}  // namespace zorv
