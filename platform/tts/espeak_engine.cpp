/*
 * Turns text into samples and position events in memory with espeak-ng. Engine starts the library
 * on first use and keeps the sample rate and voice list, or the reason of a failure. RenderSpeech
 * holds EngineMutex while it applies the voice and synthesizes, because voice, parameters and
 * callback belong to the one engine of the process. During synthesis espeak-ng hands sound and
 * events to CollectSpeech, which finds its destination through the RenderTarget passed as user
 * data.
 */
#include "platform/tts/espeak_engine.h"

#include <mutex>

#include "common/text/utf8_text.h"
#include "platform/tts/espeak_library.h"
#include "platform/tts/tts_error.h"

namespace zorv::tts {
namespace {

std::mutex& EngineMutex() {
  static std::mutex m;
  return m;
}

struct EngineStart {
  std::string Failure;  // empty: started
  int SampleRate = 0;
  std::vector<Voice> Voices;
};

std::string FirstLanguage(const char* languages) {
  // A list of (priority byte, name) pairs; the first name is the main one.
  if (!languages || !languages[0]) return {};
  return std::string(languages + 1);
}

// Started once, on first use, in synchronous mode.
const EngineStart& Engine() {
  // A failed start is returned rather than thrown: a throw would leave the static unset, and the
  // next call would start espeak-ng again. As it is, each later call throws the same stored
  // Failure.
  static const EngineStart start = [] {
    EngineStart s;
    const EspeakLibrary* espeak = Espeak();
    if (!espeak) {
      s.Failure = "The speech library libespeak-ng cannot be loaded";
      return s;
    }
    // The data path has to be set before espeak_ng_Initialize, which loads its data from there.
    espeak->espeak_ng_InitializePath(nullptr);
    espeak_ng_ERROR_CONTEXT context = nullptr;
    espeak_ng_STATUS status = espeak->espeak_ng_Initialize(&context);
    espeak->espeak_ng_ClearErrorContext(&context);
    if (status == ENS_OK) status = espeak->espeak_ng_InitializeOutput(ENOUTPUT_MODE_SYNCHRONOUS, 0, nullptr);
    if (status != ENS_OK) {
      s.Failure = "Text to speech cannot start: " + EspeakMessage(status);
      return s;
    }
    s.SampleRate = espeak->espeak_ng_GetSampleRate();
    for (const espeak_VOICE** v = espeak->espeak_ListVoices(nullptr); v && *v; ++v) {
      const std::string identifier = (*v)->identifier ? (*v)->identifier : "";
      if (identifier.rfind("mb/", 0) == 0) continue;
      s.Voices.push_back({(*v)->name ? (*v)->name : identifier, identifier, FirstLanguage((*v)->languages)});
    }
    return s;
  }();
  if (!start.Failure.empty()) throw TtsError(start.Failure);
  return start;
}

struct RenderTarget {
  RenderedSpeech* Speech;
  const std::u32string* Text;
};

// Called repeatedly during one synthesis, each time with the next piece of sound, so samples are
// appended. Returning 0 tells espeak-ng to go on; 1 would stop it.
int CollectSpeech(short* samples, int count, espeak_EVENT* events) {
  if (!events) return 0;
  auto* target = static_cast<RenderTarget*>(events->user_data);
  if (!target) return 0;
  if (samples && count > 0) target->Speech->Samples.insert(target->Speech->Samples.end(), samples, samples + count);
  for (espeak_EVENT* e = events; e->type != espeakEVENT_LIST_TERMINATED; ++e) {
    if (e->type == espeakEVENT_WORD || e->type == espeakEVENT_SENTENCE) {
      const auto kind = e->type == espeakEVENT_WORD ? SpeechEvent::Kind::Word : SpeechEvent::Kind::Sentence;
      target->Speech->Events.push_back(FromEspeak(kind, e->text_position, e->length, *target->Text));
    }
  }
  return 0;
}

}  // namespace

// Takes no lock itself: RenderSpeech calls it with EngineMutex already held, and a std::mutex
// cannot be locked twice by one thread.
void ApplyVoice(const std::string& voiceIdentifier, const EspeakParameters& parameters) {
  const EspeakLibrary& espeak = LoadedEspeak();
  const espeak_ng_STATUS status = voiceIdentifier.empty() ? espeak.espeak_ng_SetVoiceByName("en")
                                                          : espeak.espeak_ng_SetVoiceByName(voiceIdentifier.c_str());
  if (status != ENS_OK) {
    throw TtsError("The voice \"" + (voiceIdentifier.empty() ? std::string("en") : voiceIdentifier) +
                   "\" cannot be used: " + EspeakMessage(status));
  }
  espeak.espeak_ng_SetParameter(espeakRATE, parameters.WordsPerMinute, 0);
  espeak.espeak_ng_SetParameter(espeakVOLUME, parameters.Volume, 0);
  espeak.espeak_ng_SetParameter(espeakPITCH, parameters.Pitch, 0);
}

std::string EspeakMessage(int status) {
  char buffer[256] = {};
  if (const EspeakLibrary* espeak = Espeak())
    espeak->espeak_ng_GetStatusCodeMessage(static_cast<espeak_ng_STATUS>(status), buffer, sizeof buffer);
  return buffer[0] ? std::string(buffer) : "error " + std::to_string(status);
}

std::u32string CodePoints(const std::string& utf8) {
  std::u32string out;
  // Moves on by the byte length DecodeUtf8At reports, which must be at least 1 for the loop to
  // end.
  for (std::size_t pos = 0, length = 0; pos < utf8.size(); pos += length) out += DecodeUtf8At(utf8, pos, length);
  return out;
}

const std::vector<Voice>& InstalledVoices() {
  std::lock_guard lock(EngineMutex());
  // The lock covers the start of the engine. The list does not change afterwards, so the reference
  // stays good once the lock is gone.
  return Engine().Voices;
}

RenderedSpeech RenderSpeech(const std::string& textIn, const std::string& voiceIdentifier,
                            const EspeakParameters& parameters) {
  const std::string text = StoredTextToUtf8(textIn);
  // Taken from the converted text, the same one espeak-ng receives, so its event positions fit
  // these code points.
  const std::u32string codePoints = CodePoints(text);
  RenderedSpeech speech;
  std::lock_guard lock(EngineMutex());
  speech.SampleRate = Engine().SampleRate;
  ApplyVoice(voiceIdentifier, parameters);
  const EspeakLibrary& espeak = LoadedEspeak();
  const int length = static_cast<int>(codePoints.size());
  speech.Events.push_back({SpeechEvent::Kind::Start, 0, length});
  RenderTarget target{&speech, &codePoints};
  espeak.espeak_SetSynthCallback(&CollectSpeech);
  // The size includes the closing zero byte. In synchronous mode the call returns only after
  // CollectSpeech has had everything, so `speech` is complete and `target` may go out of scope.
  const espeak_ng_STATUS status = espeak.espeak_ng_Synthesize(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0,
                                                       espeakCHARS_UTF8, nullptr, &target);
  espeak.espeak_SetSynthCallback(nullptr);
  if (status != ENS_OK) throw TtsError("Speech could not be rendered: " + EspeakMessage(status));
  speech.Events.push_back({SpeechEvent::Kind::End, 0, length});
  return speech;
}

}  // namespace zorv::tts
