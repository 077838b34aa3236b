/*
 * Encodes 16 bit samples into MP3 bytes held in memory. EncodeMp3 configures a LAME encoder with
 * the bit rate from SpeechBitRate, passes all samples in a single call, then flushes what LAME
 * still holds back and cuts the buffer to the bytes written. A unique_ptr owns the encoder, so an
 * exception on the way still closes it.
 */
#include "platform/tts/mp3_encoder.h"

#include <memory>

#include "platform/tts/lame_library.h"
#include "platform/tts/tts_error.h"

namespace zorv::tts {
namespace {

// Carries the function table because lame_close is reached through it; unique_ptr does not call
// this for a null encoder.
struct LameClose {
  const LameLibrary* lame;
  void operator()(lame_global_flags* flags) const { lame->lame_close(flags); }
};

}  // namespace

int SpeechBitRate(int sampleRate, int channels) {
  // Within what each MPEG version allows (2.5: 8-64, 2: 8-160, 1: 32-320).
  int mono = sampleRate <= 8000 ? 16 : sampleRate <= 12000 ? 24 : sampleRate <= 16000 ? 32 : sampleRate <= 24000 ? 48 : 64;
  // 44100 Hz gives 64 for mono and 64 * 2 = 128 for stereo.
  return channels == 2 ? mono * 2 : mono;
}

std::string EncodeMp3(const std::vector<std::int16_t>& samples, int sampleRate, int channels,
                      const LameLibrary* library) {
  if (!library) throw TtsError("The MP3 library libmp3lame cannot be loaded");
  const LameLibrary& encoder = *library;
  std::unique_ptr<lame_global_flags, LameClose> lame(encoder.lame_init(), {library});
  if (!lame) throw TtsError("The MP3 encoder could not start");
  encoder.lame_set_in_samplerate(lame.get(), sampleRate);
  // Set to the input rate so that LAME does not pick another output rate by itself to suit the bit
  // rate.
  encoder.lame_set_out_samplerate(lame.get(), sampleRate);
  encoder.lame_set_num_channels(lame.get(), channels);
  encoder.lame_set_mode(lame.get(), channels == 1 ? MONO : JOINT_STEREO);
  encoder.lame_set_brate(lame.get(), SpeechBitRate(sampleRate, channels));
  encoder.lame_set_quality(lame.get(), 5);
  // The settings are checked and take effect here, so the setters must all come before it.
  if (encoder.lame_init_params(lame.get()) < 0) {
    throw TtsError("The MP3 encoder does not take " + std::to_string(sampleRate) + " Hz with " +
                   std::to_string(channels) + " channel(s)");
  }
  // A frame is one sample per channel: 16000 interleaved stereo samples are 8000 frames, for which
  // `out` gets 10000 + 7200 = 17200 bytes.
  const int frames = static_cast<int>(samples.size() / static_cast<std::size_t>(channels));
  // LAME's own bound for the output of one call: 1.25 x samples + 7200.
  std::string out(static_cast<std::size_t>(frames) * 5 / 4 + 7200, '\0');
  auto* buffer = reinterpret_cast<unsigned char*>(out.data());
  int written = 0;
  if (frames > 0) {
    // lame_encode_buffer_interleaved takes stereo only; mono goes in as the
    // left channel.
    const int room = static_cast<int>(out.size());
    written = channels == 2 ? encoder.lame_encode_buffer_interleaved(lame.get(), const_cast<short*>(samples.data()),
                                                                     frames, buffer, room)
                            : encoder.lame_encode_buffer(lame.get(), samples.data(), nullptr, frames, buffer, room);
    if (written < 0) throw TtsError("MP3 encoding failed (" + std::to_string(written) + ")");
  }
  // Runs for empty input too, and writes behind the bytes already there, with only the remaining
  // room.
  const int flushed =
      encoder.lame_encode_flush(lame.get(), buffer + written, static_cast<int>(out.size()) - written);
  if (flushed < 0) throw TtsError("MP3 encoding failed (" + std::to_string(flushed) + ")");
  out.resize(static_cast<std::size_t>(written + flushed));
  return out;
}

}  // namespace zorv::tts
