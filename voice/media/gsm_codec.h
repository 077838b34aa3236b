// GSM 06.10 full rate on libgsm: 160 samples to one 33-byte frame in the RTP
// layout (the signature 0xD in the first four bits).
#pragma once

#include "voice/media/audio_codec.h"

namespace zorv::voice {

constexpr std::size_t kGsmFrameBytes = 33;

std::unique_ptr<AudioCodec> CreateGsmCodec();

}  // namespace zorv::voice
