// Speech saved in the file types beyond WAV and MP3: OGG Vorbis, Dialogic
// VOX ADPCM, Sun AU and AIFF through libsndfile, and WMA through the ffmpeg
// program (run with a time limit, as every outside converter is).
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace zorv::tts {

enum class SoundFileKind { Ogg, Vox, Au, Aiff };

// Writes the samples (interleaved when stereo) as `kind` into `path`,
// replacing it. Throws TtsError with the reason.
void WriteSoundFile(SoundFileKind kind, const std::vector<std::int16_t>& samples, int sampleRate, int channels,
                    const std::string& path);

struct WmaEncoder {
  std::string Program = "ffmpeg";  // a path, or a name looked up on PATH
  std::chrono::milliseconds TimeLimit{std::chrono::seconds(60)};
};

// Writes the samples as WMA into `path` through the encoder program.
// Throws TtsError with the reason (no ffmpeg, its error, the time limit).
void WriteWmaFile(const std::vector<std::int16_t>& samples, int sampleRate, int channels, const std::string& path,
                  const WmaEncoder& encoder = {});

}  // namespace zorv::tts
