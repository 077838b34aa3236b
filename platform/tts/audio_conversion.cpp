/*
 * Fits rendered speech to a chosen format. ToFormat lets Resample change the rate while there is
 * still one channel and only then doubles each sample for stereo, so the converter handles half
 * the data. Resample goes through float because src_simple works on floats.
 */
#include "platform/tts/audio_conversion.h"

#include <cmath>
#include <string>

#include "platform/tts/samplerate_library.h"
#include "platform/tts/tts_error.h"

namespace zorv::tts {

std::vector<std::int16_t> Resample(const std::vector<std::int16_t>& mono, int fromRate, int toRate,
                                   const SamplerateLibrary* library) {
  // Tested before the library pointer, so equal rates or empty input succeed even when
  // libsamplerate is absent.
  if (fromRate == toRate || mono.empty()) return mono;
  if (!library) throw TtsError("The sample rate library libsamplerate cannot be loaded");
  const SamplerateLibrary& src = *library;
  std::vector<float> in(mono.size());
  src.src_short_to_float_array(mono.data(), in.data(), static_cast<int>(mono.size()));
  const double ratio = static_cast<double>(toRate) / fromRate;
  // Rounded up, with 16 frames to spare: 1000 samples from 16000 to 8000 Hz get 500 + 16 = 516
  // places.
  std::vector<float> out(static_cast<std::size_t>(std::ceil(static_cast<double>(mono.size()) * ratio)) + 16);
  SRC_DATA data{};
  data.data_in = in.data();
  data.input_frames = static_cast<long>(in.size());
  data.data_out = out.data();
  data.output_frames = static_cast<long>(out.size());
  data.src_ratio = ratio;
  if (int error = src.src_simple(&data, SRC_SINC_MEDIUM_QUALITY, 1)) {
    throw TtsError(std::string("Sample rate conversion failed: ") + src.src_strerror(error));
  }
  // Only output_frames_gen frames were filled; the spare places of `out` must not reach the result
  // as sound.
  std::vector<std::int16_t> result(static_cast<std::size_t>(data.output_frames_gen));
  src.src_float_to_short_array(out.data(), result.data(), static_cast<int>(result.size()));
  return result;
}

std::vector<std::int16_t> ToFormat(const std::vector<std::int16_t>& mono, int fromRate, const AudioFormat& format) {
  std::vector<std::int16_t> samples = Resample(mono, fromRate, format.SampleRate);
  if (format.Channels == 1) return samples;
  std::vector<std::int16_t> stereo;
  stereo.reserve(samples.size() * 2);
  for (std::int16_t s : samples) {
    stereo.push_back(s);
    stereo.push_back(s);
  }
  return stereo;
}

}  // namespace zorv::tts
