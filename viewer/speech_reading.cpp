#include "viewer/speech_reading.h"

#include <algorithm>
#include <filesystem>

#include "common/files/path_rules.h"
#include "common/files/whole_file.h"
#include "common/folder_names.h"
#include "common/text/text_helpers.h"
#include "platform/tts/audio_formats.h"
#include "viewer/speech_ocr.h"
#include "viewer/speech_texts.h"
#include "viewer/word_document_text.h"

namespace zorv {
namespace {

namespace fs = std::filesystem;

std::string ScanTray(const ViewerSession& s) { return JoinPath(s.Folder, names::ScanTray); }

std::string Welcome(const ViewerSession& s) {
  const std::string name = s.Edition.ProgramName == "mervoltview" ? "Mervolt" : "Scrivane Z.O.R.V.";
  return "Hello, Welcome to " + name + ", the most versatile document delivery solution in the world.";
}

// Where the audio files go: MP3File, inside the user's folder when relative.
std::string SavePrefix(const ViewerSession& s) {
  const std::string target = s.rt.settings.text(S::MP3File_Text);
  if (IsBlank(target)) return s.Folder + "/";
  return target.front() == '/' ? target : s.Folder + "/" + target;
}

void StopSpeaking(SpeechPageState& page) {
  if (page.Engine) page.Engine->Stop();
  page.Speaking = false;
}

}  // namespace

bool CommuteFolderExists(const std::string& userFolder) {
  std::error_code ec;
  return fs::is_directory(JoinPath(userFolder, "commute"), ec);
}

const std::vector<std::string>& ViewerSpeechFileTypes() {
  static const std::vector<std::string> types = {"WAV", "MP3", "WMA", "OGG", "VOX", "AU", "AIFF"};
  return types;
}

int ViewerSpeechFileTypeIndex(const std::string& type) {
  const auto& types = ViewerSpeechFileTypes();
  const auto found = std::find(types.begin(), types.end(), Trim(type));
  return found == types.end() ? 0 : static_cast<int>(found - types.begin());
}

std::vector<std::string> ViewerSpeechFormats(const std::string& type) {
  std::vector<std::string> names;
  for (const tts::AudioFormat& f : tts::AudioFormats())
    if (Trim(type) != "VOX" || f.Channels == 1) names.push_back(f.Name);
  return names;
}

int ViewerVoiceIndex(const std::vector<tts::Voice>& voices, const std::string& stored) {
  for (std::size_t i = 0; i < voices.size(); ++i)
    if (voices[i].Name == stored) return static_cast<int>(i);
  // espeak-ng's own default is English ("en", which it speaks as en-gb), as
  // the welcome sentence is. Chosen by language, not by name: a Mandarin
  // voice is named "… latin as English".
  for (const char* language : {"en", "en-gb"})
    for (std::size_t i = 0; i < voices.size(); ++i)
      if (voices[i].Language == language) return static_cast<int>(i);
  for (std::size_t i = 0; i < voices.size(); ++i)
    if (StartsWith(voices[i].Language, "en-")) return static_cast<int>(i);
  return voices.empty() ? -1 : 0;
}

tts::TextToSpeech* SpeechEngine(ViewerSession& s, SpeechPageState& page) {
  if (page.Engine) return page.Engine.get();
  try {
    page.Engine = std::make_unique<tts::TextToSpeech>();
    page.Engine->OnEvent(page.Events);
  } catch (const std::exception& e) {
    s.prompter.Inform(PromptKind::Error, e.what());
  }
  return page.Engine.get();
}

void TuneSpeech(ViewerSession& s, tts::TextToSpeech& engine) {
  const Settings& set = s.rt.settings;
  engine.SelectVoice(ViewerVoiceIndex(engine.Voices(), set.text(S::cbVoices_Text)));
  const std::string type = ViewerSpeechFileTypes()[static_cast<std::size_t>(
      ViewerSpeechFileTypeIndex(set.text(S::FileFormat_Text)))];
  engine.SelectFileType(ViewerSpeechFileTypeIndex(type));
  // The format by its name among all formats; one the type lacks is its first.
  const std::vector<std::string> offered = ViewerSpeechFormats(type);
  std::string format = set.text(S::WaveFormatName_Text);
  if (std::find(offered.begin(), offered.end(), format) == offered.end()) format = offered.front();
  const auto& all = tts::AudioFormats();
  for (std::size_t i = 0; i < all.size(); ++i)
    if (all[i].Name == format) engine.SelectFormat(static_cast<int>(i));
  engine.SetVolume(100 - static_cast<int>(set.value(S::Volume_Position)));
  engine.SetRate(-static_cast<int>(set.value(S::Rate_Position)));
  engine.SetPitch(-static_cast<int>(set.value(S::Pitch_Position)));
}

std::string SpeakOrStop(ViewerSession& s, SpeechPageState& page, const std::string& shown) {
  if (page.Speaking) {
    StopSpeaking(page);
    return shown;
  }
  tts::TextToSpeech* engine = SpeechEngine(s, page);
  if (!engine) return shown;
  if (!shown.empty()) page.SpeechText = shown;
  std::string text = page.SpeechText.empty() ? Welcome(s) : page.SpeechText;
  ReplaceAllExact(text, "\r\n", "\r");
  try {
    TuneSpeech(s, *engine);
    engine->Speak(text);
    page.Speaking = true;
  } catch (const std::exception& e) {
    s.prompter.Inform(PromptKind::Error, e.what());
  }
  return text;
}

void PollSpeech(ViewerSession& s, SpeechPageState& page) {
  if (!page.Speaking || !page.Engine) return;
  try {
    if (page.Engine->DeliverEvents()) page.Speaking = false;
  } catch (const std::exception& e) {
    page.Speaking = false;
    s.prompter.Inform(PromptKind::Error, e.what());
  }
}

void SaveSpeechFiles(ViewerSession& s, SpeechPageState& page, const std::string& shown,
                     const std::function<void(const std::string&, const std::string&)>& saving) {
  const std::string& last = s.Log.LastTemporaryDocument;
  const std::string base = last.empty() ? std::string() : fs::path(last).stem().string();
  page.SpeechText = shown;
  StopSpeaking(page);
  tts::TextToSpeech* engine = SpeechEngine(s, page);
  if (!engine) return;
  try {
    TuneSpeech(s, *engine);
  } catch (const std::exception& e) {
    s.prompter.Inform(PromptKind::Error, e.what());
    return;
  }
  const std::string type = ViewerSpeechFileTypes()[static_cast<std::size_t>(
      ViewerSpeechFileTypeIndex(s.rt.settings.text(S::FileFormat_Text)))];
  const std::string prefix = SavePrefix(s);
  if (!IsBlank(s.rt.settings.text(S::MP3File_Text))) {
    const fs::path folder = fs::path(prefix + base + "0000." + type).parent_path();
    std::error_code ec;
    fs::create_directories(folder, ec);
    s.shell.Open(folder.string());
  }
  std::string rest = shown;
  int number = 0;
  while (!rest.empty()) {
    ++number;
    std::string text = SplitFirst(rest, kSpeechPageMark);
    ReplaceAllExact(text, "\r\n", "\r");
    std::string file = SpeechFileName(prefix, base, number, type);
    while (FileExists(file)) file = SpeechFileName(prefix, base, ++number, type);
    if (saving) saving(text, file);
    try {
      engine->SpeakToFile(text, file);
    } catch (const std::exception& e) {
      s.prompter.Inform(PromptKind::Error, std::string("Failed to save file\r\n\r\n") + e.what());
    }
  }
}

bool DropFiles(ViewerSession& s, SpeechPageState& page, const std::vector<std::string>& files,
               std::chrono::system_clock::time_point at) {
  const auto extension = [](const std::string& file) { return ToLower(fs::path(file).extension().string()); };
  bool copied = false;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string ext = extension(files[i]);
    if (ext != ".tif" && ext != ".pdf" && ext != ".jpg" && ext != ".png" && ext != ".bmp") continue;
    const std::string target = JoinPath(ScanTray(s), DroppedFileName(at, static_cast<int>(i), ext));
    std::error_code ec;
    fs::create_directories(ScanTray(s), ec);
    if (!CopyFileOver(files[i], target)) continue;
    s.Log.LastTemporaryDocument = files[i];
    copied = true;
  }
  for (const std::string& file : files) {
    if (extension(file) != ".doc") continue;
    s.Log.LastTemporaryDocument = file;
    page.SpeechText = WordDocumentForSpeech(file);
  }
  for (const char* kind : {".txt", ".rtf"})
    for (const std::string& file : files) {
      if (extension(file) != kind) continue;
      s.Log.LastTemporaryDocument = file;
      page.SpeechText = CleanDroppedText(ReadWholeFile(file).value_or(""));
    }
  return copied;
}

void DropText(ViewerSession& s, SpeechPageState& page, const std::string& text) {
  page.SpeechText = CleanDroppedText(text);
  s.Log.LastTemporaryDocument.clear();
}

std::string DroppedPicturePath(ViewerSession& s, int files, std::chrono::system_clock::time_point at) {
  std::error_code ec;
  fs::create_directories(ScanTray(s), ec);
  s.Log.LastTemporaryDocument.clear();
  return JoinPath(ScanTray(s), DroppedPictureName(at, files));
}

std::string ReadScanTrayAloud(ViewerSession& s, SpeechPageState& page) {
  page.SpeechText = CleanOcrSpeechText(
      OcrScanTray(ScanTray(s), s.rt.settings.text(S::OCRLanguage_Text), s.rt.settings.text(S::Confidence_Text)));
  return SpeakOrStop(s, page, page.SpeechText);
}

}  // namespace zorv
