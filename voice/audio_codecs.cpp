#include "voice/audio_codec.h"

#include "voice/g711_codecs.h"
#include "voice/gsm_codec.h"
#include "voice/speex_codec.h"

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
