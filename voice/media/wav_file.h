// A WAV file as a call's audio source: read whole at creation and converted
// to 16-bit 8000 Hz mono, positioned at its start.
#pragma once

#include <string>

#include "voice/media/pcm_memory_source.h"

namespace zorv::voice {

class WavFile : public PcmMemorySource {
 public:
  // Throws WavError ("Cannot read <path>", or why the file is refused).
  explicit WavFile(const std::string& path);
};

}  // namespace zorv::voice
