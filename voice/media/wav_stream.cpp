#include "voice/media/wav_stream.h"

#include "platform/tts/audio_conversion.h"
#include "platform/tts/espeak_engine.h"
#include "platform/tts/tts_error.h"
#include "voice/media/wav_convert.h"

namespace zorv::voice {

std::string SpeakTextToStream(const std::string& text, int voiceIndex, const tts::SpeechParameters& parameters) {
  try {
    std::string identifier;
    if (voiceIndex >= 0) {
      const std::vector<tts::Voice>& voices = tts::InstalledVoices();
      if (static_cast<std::size_t>(voiceIndex) < voices.size())
        identifier = voices[static_cast<std::size_t>(voiceIndex)].Identifier;
    }
    tts::RenderedSpeech speech = tts::RenderSpeech(text, identifier, tts::ToEspeak(parameters));
    std::vector<std::int16_t> samples = tts::Resample(speech.Samples, speech.SampleRate, 8000);
    std::string pcm;
    pcm.reserve(samples.size() * 2);
    for (std::int16_t s : samples) {
      pcm.push_back(static_cast<char>(s & 0xFF));
      pcm.push_back(static_cast<char>((s >> 8) & 0xFF));
    }
    return pcm;
  } catch (const tts::TtsError& e) {
    throw WavError(std::string("The text cannot be spoken: ") + e.what());
  }
}

WavStream::WavStream(const std::string& text, int voiceIndex, const tts::SpeechParameters& parameters)
    : PcmMemorySource(SpeakTextToStream(text, voiceIndex, parameters)) {}

}  // namespace zorv::voice
