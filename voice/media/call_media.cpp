#include "voice/media/call_media.h"

#include <charconv>

#include "voice/sip/sdp_bodies.h"
#include "voice/media/sound_card_input.h"
#include "voice/media/sound_card_output.h"
#include "voice/media/wav_file.h"
#include "voice/media/wav_stream.h"

namespace zorv::voice {

namespace {

// The playback thread first, reading the call's socket, then the capture
// thread that clocks the frames; they stop the other way round.
class SoundCardThreads : public CallMediaThreads {
 public:
  explicit SoundCardThreads(const CallMediaRequest& request)
      : output_(*request.Call, CreateCodec(request.PayloadType), WaveOutDeviceByName(request.OutputDevice)) {
    output_.SetSocket(request.RtpSocket);
    input_ = std::make_unique<SoundCardInput>(*request.Call, WaveInDeviceByName(request.InputDevice));
  }
  ~SoundCardThreads() override { input_.reset(); }

 private:
  SoundCardOutput output_;
  std::unique_ptr<SoundCardInput> input_;
};

// A voice given as the index of an installed voice; anything else is the default.
int VoiceIndex(const std::string& voice) {
  int index = -1;
  const auto [end, ec] = std::from_chars(voice.data(), voice.data() + voice.size(), index);
  return ec == std::errc() && end == voice.data() + voice.size() ? index : -1;
}

}  // namespace

std::vector<int> DefaultCodecList() {
  std::vector<int> types{0, 8, 3};
  if (SpeexAvailable()) types.push_back(kSpeexPayloadType);
  return types;
}

CallMediaMakers DefaultCallMediaMakers() {
  CallMediaMakers makers;
  makers.Threads = [](const CallMediaRequest& request) -> std::unique_ptr<CallMediaThreads> {
    return std::make_unique<SoundCardThreads>(request);
  };
  makers.Codecs = [](int type) { return CreateCodec(type); };
  makers.OpenWav = [](const std::string& fileName) -> std::unique_ptr<WavSource> {
    return std::make_unique<WavFile>(fileName);
  };
  makers.Speak = [](const std::string& text, const std::string& voice) -> std::unique_ptr<WavSource> {
    return std::make_unique<WavStream>(text, VoiceIndex(voice));
  };
  return makers;
}

}  // namespace zorv::voice
