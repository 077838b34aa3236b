// What a call needs to run its media: the threads that play what arrives on
// its RTP socket and clock its outgoing frames, and the makers of its codec
// and audio sources. The engine is given them, so tests and servers without
// sound devices can put their own in.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "voice/media/audio_codec.h"
#include "voice/media/media_call.h"
#include "voice/media/wav_source.h"

namespace zorv::voice {

// The running capture and playback threads of one call; destroying it stops
// both before the call closes its RTP socket.
class CallMediaThreads {
 public:
  virtual ~CallMediaThreads() = default;
};

struct CallMediaRequest {
  MediaCall* Call = nullptr;
  int RtpSocket = -1;  // the call's, open while the threads run
  int PayloadType = -1;
  // Sound device names; empty or "Default": the system's default device.
  std::string InputDevice;
  std::string OutputDevice;
};

using CallMediaFactory = std::function<std::unique_ptr<CallMediaThreads>(const CallMediaRequest&)>;
// Nothing for a payload type it does not know.
using CodecFactory = std::function<std::unique_ptr<AudioCodec>(int payloadType)>;
// A WAV file opened as a call's audio source; raises on failure.
using WavOpener = std::function<std::unique_ptr<WavSource>(const std::string& fileName)>;
// Spoken text as a call's audio source; raises on failure.
using TextSpeaker = std::function<std::unique_ptr<WavSource>(const std::string& text, const std::string& voice)>;

// The makers a call's media uses in this program.
struct CallMediaMakers {
  CallMediaFactory Threads;
  CodecFactory Codecs;
  WavOpener OpenWav;
  TextSpeaker Speak;
};

// The program's own: the sound device threads, the codecs, WAV files and speech.
CallMediaMakers DefaultCallMediaMakers();
// The payload types offered, in order of preference: µ-law, A-law, GSM, and
// Speex when its library was loaded.
std::vector<int> DefaultCodecList();

}  // namespace zorv::voice
