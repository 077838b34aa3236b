#include "voice/media/audio_codec.h"

#include "voice/media/g711_codecs.h"
#include "voice/media/gsm_codec.h"
#include "voice/media/speex_codec.h"

namespace zorv::voice {

std::unique_ptr<AudioCodec> CreateCodec(int payloadType) {
  switch (payloadType) {
    case 0: return CreatePcmuCodec();
    case 8: return CreatePcmaCodec();
    case 3: return CreateGsmCodec();
    case 110: return CreateSpeexCodec(SpeexLibrary::Process());
    default: return nullptr;
  }
}

bool SpeexAvailable() { return SpeexLibrary::Process() != nullptr; }

}  // namespace zorv::voice
