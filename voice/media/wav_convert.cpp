#include "voice/media/wav_convert.h"

#include <samplerate.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace zorv::voice {

namespace {

constexpr int kPcmTag = 1;
constexpr int kExtensibleTag = 0xFFFE;

std::uint32_t Le32(std::string_view bytes, std::size_t at) {
  auto b = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])); };
  return b(0) | (b(1) << 8) | (b(2) << 16) | (b(3) << 24);
}

int Le16(std::string_view bytes, std::size_t at) {
  auto b = [&](std::size_t i) { return static_cast<int>(static_cast<unsigned char>(bytes[at + i])); };
  return b(0) | (b(1) << 8);
}

// The samples as floats from -1 to 1, the channels of each frame averaged.
std::vector<float> MonoSamples(std::string_view data, const WavDescription& d) {
  std::size_t bytesPerSample = static_cast<std::size_t>(d.BitsPerSample / 8);
  std::size_t channels = static_cast<std::size_t>(d.Channels);
  std::size_t frameBytes = bytesPerSample * channels;
  std::size_t frames = data.size() / frameBytes;
  std::vector<float> mono(frames);
  for (std::size_t f = 0; f < frames; ++f) {
    float sum = 0;
    for (std::size_t c = 0; c < channels; ++c) {
      std::size_t at = f * frameBytes + c * bytesPerSample;
      if (bytesPerSample == 1)
        sum += (static_cast<float>(static_cast<unsigned char>(data[at])) - 128.0f) / 128.0f;
      else
        sum += static_cast<float>(static_cast<std::int16_t>(Le16(data, at))) / 32768.0f;
    }
    mono[f] = sum / static_cast<float>(channels);
  }
  return mono;
}

std::string PcmBytes(const std::vector<float>& samples, int bits) {
  std::string out;
  out.reserve(samples.size() * static_cast<std::size_t>(bits / 8));
  for (float s : samples) {
    float v = std::clamp(s, -1.0f, 1.0f);
    if (bits == 8) {
      out.push_back(static_cast<char>(std::clamp(std::lround(v * 128.0f) + 128, 0L, 255L)));
    } else {
      long sample = std::clamp(std::lround(v * 32768.0f), -32768L, 32767L);
      out.push_back(static_cast<char>(sample & 0xFF));
      out.push_back(static_cast<char>((sample >> 8) & 0xFF));
    }
  }
  return out;
}

}  // namespace

WavDescription ReadWavDescription(std::string_view wav) {
  if (wav.size() < 12 || wav.substr(0, 4) != "RIFF" || wav.substr(8, 4) != "WAVE")
    throw WavError("Not a RIFF WAVE file");
  WavDescription d;
  bool haveFormat = false;
  bool haveData = false;
  std::size_t at = 12;
  while (at + 8 <= wav.size()) {
    std::string_view name = wav.substr(at, 4);
    std::size_t length = Le32(wav, at + 4);
    std::size_t body = at + 8;
    if (name == "fmt " && length >= 16 && body + 16 <= wav.size()) {
      d.FormatTag = Le16(wav, body);
      d.Channels = Le16(wav, body + 2);
      d.SampleRate = static_cast<int>(Le32(wav, body + 4));
      d.BitsPerSample = Le16(wav, body + 14);
      if (d.FormatTag == kExtensibleTag && length >= 26 && body + 26 <= wav.size()) d.FormatTag = Le16(wav, body + 24);
      haveFormat = true;
    } else if (name == "data") {
      d.DataStart = body;
      d.DataLength = std::min(length, wav.size() - body);  // a file cut short plays what it holds
      haveData = true;
      break;
    }
    if (length > wav.size()) break;
    at = body + length + (length & 1);  // chunks are word aligned
  }
  if (!haveFormat) throw WavError("The WAVE file has no format chunk");
  if (!haveData) throw WavError("The WAVE file has no data chunk");
  return d;
}

std::string ConvertWavFormat(std::string_view wav, int bits, int rate) {
  WavDescription d = ReadWavDescription(wav);
  if (d.FormatTag != kPcmTag || (d.BitsPerSample != 8 && d.BitsPerSample != 16) || d.Channels < 1 ||
      d.SampleRate <= 0)
    throw WavError("Unsupported WAVE format: " + std::to_string(d.Channels) + " channel(s), " +
                   std::to_string(d.BitsPerSample) + " bits, format tag " + std::to_string(d.FormatTag) +
                   " (PCM of 8 or 16 bits is needed)");
  std::string_view data = wav.substr(d.DataStart, d.DataLength);
  if (d.Channels == 1 && d.BitsPerSample == bits && d.SampleRate == rate) {
    std::size_t whole = data.size() - data.size() % static_cast<std::size_t>(bits / 8);
    return std::string(data.substr(0, whole));
  }
  std::vector<float> mono = MonoSamples(data, d);
  if (d.SampleRate == rate || mono.empty()) return PcmBytes(mono, bits);

  double ratio = static_cast<double>(rate) / d.SampleRate;
  std::vector<float> converted(static_cast<std::size_t>(std::ceil(mono.size() * ratio)) + 16);
  SRC_DATA job{};
  job.data_in = mono.data();
  job.input_frames = static_cast<long>(mono.size());
  job.data_out = converted.data();
  job.output_frames = static_cast<long>(converted.size());
  job.src_ratio = ratio;
  int error = src_simple(&job, SRC_SINC_MEDIUM_QUALITY, 1);
  if (error != 0) throw WavError(std::string("Sample rate conversion failed: ") + src_strerror(error));
  converted.resize(static_cast<std::size_t>(job.output_frames_gen));
  return PcmBytes(converted, bits);
}

}  // namespace zorv::voice
