// WAV audio brought to the format a caller needs: PCM of chosen bits and
// rate, mono. Other rates are converted with libsamplerate; more than one
// channel is mixed down.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace zorv::voice {

// Audio the media side cannot use: the text says why.
class WavError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct WavDescription {
  int Channels = 0;
  int SampleRate = 0;
  int BitsPerSample = 0;
  int FormatTag = 0;
  std::size_t DataStart = 0;
  std::size_t DataLength = 0;
};

// The format and data chunks of a RIFF WAVE file. Throws WavError for a
// file that is not RIFF WAVE or has no "fmt " or no "data" chunk.
WavDescription ReadWavDescription(std::string_view wav);

// The samples of the WAV file `wav` as PCM of `bits` (8 or 16) at `rate`,
// mono, without a header. A file already in that format gives its data
// unchanged. Throws WavError for what ReadWavDescription refuses and for
// samples other than 8- or 16-bit PCM.
std::string ConvertWavFormat(std::string_view wav, int bits, int rate);

}  // namespace zorv::voice
