#include "delivery/phone/speech_to_mp3.h"

#include "core/log/job_log.h"
#include "platform/tts/text_to_speech.h"
#include "platform/tts/voice_choice.h"

namespace zorv {
namespace {

// Voice, file type, format and parameters as the settings have them.
// `defaultFormat`: the format taken before MP3Quality's (none: the
// component's own).
void Prepare(const Process& rt, tts::TextToSpeech& speech, const std::string& voice, int defaultFormat) {
  const Settings& s = rt.settings;
  speech.SelectVoice(tts::FindVoice(speech.Voices(), voice));
  speech.SelectFileType(static_cast<int>(tts::FileType::Mp3));
  if (defaultFormat >= 0) speech.SelectFormat(defaultFormat);
  const long long quality = s.value(S::MP3Quality_ItemIndex, -1);
  if (quality >= 0) speech.SelectFormat(static_cast<int>(quality));
  speech.SetVolume(100 - static_cast<int>(s.value(S::MP3Volume_Position, 0)));
  speech.SetRate(-static_cast<int>(s.value(S::MP3Rate_Position, 0)));
  speech.SetPitch(-static_cast<int>(s.value(S::MP3Pitch_Position, 0)));
}

}  // namespace

Outcome FillVoiceLists(const Process& rt, VoiceLists& lists) {
  lists = VoiceLists{};
  try {
    tts::TextToSpeech speech;
    for (const tts::AudioFormat& format : speech.Formats()) {
      if (format.Name.find("Stereo") != std::string::npos) break;
      lists.Qualities.push_back(format.Name);
    }
    const long long current = rt.settings.value(S::MP3Quality_ItemIndex, -1);
    lists.SelectedQuality = current >= 0 && current < static_cast<long long>(lists.Qualities.size())
                                ? static_cast<int>(current)
                                : 0;
    for (const tts::Voice& v : speech.Voices()) lists.Voices.push_back(v.Name);
    return {};
  } catch (const std::exception& e) {
    return Outcome::Failed(e.what());
  }
}

Outcome TextToMp3(const Process& rt, const std::string& text, const std::string& voice, const std::string& mp3Path) {
  WriteLog(rt, "mp3 filename=" + mp3Path, LogDebug5);
  try {
    tts::TextToSpeech speech;
    if (speech.Voices().empty()) return {};
    Prepare(rt, speech, voice, 1);
    speech.SpeakToFile(text, mp3Path);
    return {};
  } catch (const std::exception& e) {
    Outcome outcome = Outcome::Failed(e.what());
    WriteLog(rt, "TXTtoMP3 error: " + outcome.Failure, LogDebug5);
    return outcome;
  }
}

Outcome SpeakText(const Process& rt, const std::string& text, const std::string& voice) {
  try {
    tts::TextToSpeech speech;
    if (!speech.Voices().empty()) {
      Prepare(rt, speech, voice, -1);
      speech.Speak(text);
    }
    speech.WaitUntilDone();
    return {};
  } catch (const std::exception& e) {
    return Outcome::Failed(e.what());
  }
}

}  // namespace zorv
