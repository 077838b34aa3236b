#include "voice/call_media.h"

#include <stdexcept>

namespace zorv::voice {

CallMediaMakers DefaultCallMediaMakers() {
  CallMediaMakers makers;
  makers.Threads = [](const CallMediaRequest&) -> std::unique_ptr<CallMediaThreads> {
    throw std::runtime_error("sound devices are not available");
  };
  makers.Codecs = [](int) -> std::unique_ptr<AudioCodec> { return nullptr; };
  makers.OpenWav = [](const std::string&) -> std::unique_ptr<WavSource> {
    throw std::runtime_error("WAV files are not available");
  };
  makers.Speak = [](const std::string&, const std::string&) -> std::unique_ptr<WavSource> {
    throw std::runtime_error("speech is not available");
  };
  return makers;
}

}  // namespace zorv::voice
