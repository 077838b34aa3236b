#include "voice/media/message_speech.h"

#include "platform/tts/text_to_speech.h"

namespace zorv::voice {
namespace {

class EspeakMessageSpeech : public MessageSpeech {
 public:
  std::vector<tts::Voice> Voices() override { return Engine().Voices(); }

  std::string FormatName() override { return Engine().SelectedFormat().Name; }

  void SpeakToWav(const SpokenMessage& message, const std::string& path) override {
    tts::TextToSpeech& engine = Engine();
    engine.Stop();
    engine.SelectFileType(static_cast<int>(tts::FileType::Wav));
    engine.SelectFormat(tts::kTelephoneFormatIndex);
    engine.SetVolume(message.Volume);
    engine.SetRate(message.Rate);
    engine.SetPitch(message.Pitch);
    const int count = static_cast<int>(engine.Voices().size());
    engine.SelectVoice(message.Voice >= 0 && message.Voice < count ? message.Voice : -1);
    engine.SpeakToFile(message.Text, path);
  }

 private:
  // Started at first use: a program whose espeak-ng cannot start still runs
  // its SMS test and reports the failure on each message.
  tts::TextToSpeech& Engine() {
    if (!engine_) engine_ = std::make_unique<tts::TextToSpeech>();
    return *engine_;
  }

  std::unique_ptr<tts::TextToSpeech> engine_;
};

}  // namespace

std::unique_ptr<MessageSpeech> CreateEspeakMessageSpeech() { return std::make_unique<EspeakMessageSpeech>(); }

}  // namespace zorv::voice
