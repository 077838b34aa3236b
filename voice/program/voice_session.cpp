#include "voice/program/voice_session.h"

#include <algorithm>

#include "common/files/settings_file_update.h"
#include "common/text/text_helpers.h"
#include "platform/db/connection_string.h"

namespace zorv::voice {
namespace {

int FileTypeIndex(const std::string& fileType) {
  const std::vector<std::string>& types = SpeechFileTypes();
  for (std::size_t i = 0; i < types.size(); ++i)
    if (types[i] == fileType) return static_cast<int>(i);
  return 0;
}

int FormatIndex(const std::string& name) {
  const std::vector<tts::AudioFormat>& formats = tts::AudioFormats();
  for (std::size_t i = 0; i < formats.size(); ++i)
    if (formats[i].Name == name) return static_cast<int>(i);
  return tts::kTelephoneFormatIndex;
}

// Voice, volume, rate and pitch of the sheet into the engine.
void TuneEngine(VoiceSession& session) {
  const VoiceSettings& s = session.Program.Settings();
  tts::TextToSpeech& speech = *session.Speech;
  speech.SelectVoice(session.Program.SelectedVoice());
  speech.SetVolume(100 - s.Volume);
  speech.SetRate(-s.Rate);
  speech.SetPitch(-s.Pitch);
}

void FollowSpeech(VoiceSession& session) {
  session.Speech->OnEvent([&session](const tts::SpeechEvent& e) {
    if (e.What == tts::SpeechEvent::Kind::Start || e.What == tts::SpeechEvent::Kind::End) session.Progress = 0;
    else if (e.What == tts::SpeechEvent::Kind::Word) {
      int total = 0;  // characters of the UTF-8 text, as the events count them
      for (const char c : session.SheetText) total += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
      if (total > 0) session.Progress = std::min(100, (e.Position + e.Length) * 100 / total);
    }
  });
}

// The text after `key` up to the next ";".
std::string ConnectionPart(std::string text, std::string_view key) {
  SplitFirstIgnoreCase(text, key);
  return SplitFirst(text, ";");
}

}  // namespace

const std::vector<std::string>& SpeechFileTypes() {
  static const std::vector<std::string> types = {"WAV", "MP3", "WMA", "OGG", "VOX", "AU", "AIFF"};
  return types;
}

std::vector<std::string> SpeechFormatNames(const std::string& fileType) {
  // Dialogic ADPCM holds one channel only.
  const bool monoOnly = fileType == "VOX";
  std::vector<std::string> names;
  for (const tts::AudioFormat& f : tts::AudioFormats())
    if (!monoOnly || f.Channels == 1) names.push_back(f.Name);
  return names;
}

void VoiceSettingEdited(VoiceSession& session, const std::string& key) {
  session.SaveEnabled = true;
  VoiceProgram& program = session.Program;
  if (key == "cbVoices_Text") {
    const std::vector<tts::Voice>& voices = program.Voices();
    program.SelectVoice(-1);
    for (std::size_t i = 0; i < voices.size(); ++i)
      if (voices[i].Name == program.Settings().Voice) program.SelectVoice(static_cast<int>(i));
  } else if (key == "FileFormat_Text") {
    // The format shown stays when the new type offers it, else the first.
    const std::vector<std::string> names = SpeechFormatNames(program.Settings().FileFormat);
    std::string& format = program.Settings().WaveFormatName;
    if (std::find(names.begin(), names.end(), format) == names.end()) format = names.empty() ? "" : names.front();
  }
  VoiceTestNumberChanged(session, session.VoiceTestNumber);
  SmsTestNumberChanged(session, session.SmsTestNumber);
}

bool SaveVoiceSettingsFile(VoiceSession& session) {
  const std::string failure = UpdateSettingsFile(session.Program.SettingsFile(), kVoiceSettingsSection,
                                                 VoiceSettingsLines(session.Program.Settings()));
  if (!failure.empty()) {
    session.prompter.Inform(PromptKind::Error, "Cannot save the settings: " + failure);
    return false;
  }
  session.SaveEnabled = false;
  return true;
}

void ToggleSheetSpeech(VoiceSession& session) {
  if (!session.Speech) return;
  if (session.Speaking) {
    session.Speech->Stop();
    session.Speaking = false;
    session.Progress = 0;
    return;
  }
  const std::string& message = session.Program.Settings().MessageText;
  if (!Trim(message).empty()) session.SheetText = message;
  if (Trim(session.SheetText).empty()) return;
  try {
    TuneEngine(session);
    FollowSpeech(session);
    session.Speech->Speak(session.SheetText);
    session.Speaking = true;
  } catch (const std::exception& e) {
    session.prompter.Inform(PromptKind::Error, std::string("Cannot speak: ") + e.what());
  }
}

void PollSheetSpeech(VoiceSession& session) {
  if (!session.Speech || !session.Speaking) return;
  try {
    if (session.Speech->DeliverEvents()) {
      session.Speaking = false;
      session.Progress = 0;
    }
  } catch (const std::exception& e) {
    session.Speaking = false;
    session.Progress = 0;
    session.prompter.Inform(PromptKind::Error, std::string("Cannot speak: ") + e.what());
  }
}

bool SaveSheetSpeech(VoiceSession& session) {
  const VoiceSettings& s = session.Program.Settings();
  if (Trim(s.SaveToFile).empty()) return false;
  const std::string path = s.SaveToFile + "." + s.FileFormat;
  try {
    if (!session.Speech) throw std::runtime_error("No speech engine could be started");
    session.SheetText = s.MessageText;
    TuneEngine(session);
    FollowSpeech(session);
    session.Speech->SelectFileType(FileTypeIndex(s.FileFormat));
    session.Speech->SelectFormat(FormatIndex(s.WaveFormatName));
    session.Speech->SpeakToFile(session.SheetText, path);
    session.Progress = 0;
    return true;
  } catch (const std::exception& e) {
    session.Progress = 0;
    session.prompter.Inform(PromptKind::Error, std::string("Failed to save file\r\n") + e.what());
    return false;
  }
}

void TestSmsConnection(VoiceSession& session) { session.Program.TestSms(session.SmsNumber); }

void VoiceTestNumberChanged(VoiceSession& session, const std::string& number) {
  session.VoiceTestNumber = number;
  session.VoiceTestResult = session.Program.VoiceNumberToInternational(number);
}

void SmsTestNumberChanged(VoiceSession& session, const std::string& number) {
  session.SmsTestNumber = number;
  session.SmsTestResult = session.Program.SmsNumberToInternational(number);
}

void EditDatabaseConnection(VoiceSession& session) {
  std::string& connection = session.Program.Settings().ConnectionString;
  const std::optional<std::string> chosen =
      session.prompter.EditConnection(ConnectionChoice{"ODBC Connection Settings", connection});
  if (chosen && *chosen != connection) {
    connection = *chosen;
    session.SaveEnabled = true;
  }
  session.DatabaseName = ConnectionPart(connection, "Initial Catalog=");
  session.ServerName = ConnectionPart(connection, "Data Source=");
}

std::string ShownConnectionString(const VoiceSession& session) {
  return MaskConnectionText(session.Program.Settings().ConnectionString);
}

}  // namespace zorv::voice
