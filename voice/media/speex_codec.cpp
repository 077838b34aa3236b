#include "voice/media/speex_codec.h"

#include <dlfcn.h>
#include <speex/speex.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace zorv::voice {

// The fifteen entry points the codec uses, taken by name.
struct SpeexEntryPoints {
  void (*BitsReadFrom)(SpeexBits*, const char*, int) = nullptr;
  void* (*DecoderInit)(const SpeexMode*) = nullptr;
  int (*Decode)(void*, SpeexBits*, float*) = nullptr;
  void (*BitsReset)(SpeexBits*) = nullptr;
  int (*Encode)(void*, float*, SpeexBits*) = nullptr;
  int (*BitsNbytes)(SpeexBits*) = nullptr;
  int (*BitsWrite)(SpeexBits*, char*, int) = nullptr;
  void (*BitsInit)(SpeexBits*) = nullptr;
  void* (*EncoderInit)(const SpeexMode*) = nullptr;
  const SpeexMode* (*LibGetMode)(int) = nullptr;
  int (*EncoderCtl)(void*, int, void*) = nullptr;
  int (*DecoderCtl)(void*, int, void*) = nullptr;
  void (*BitsDestroy)(SpeexBits*) = nullptr;
  void (*EncoderDestroy)(void*) = nullptr;
  void (*DecoderDestroy)(void*) = nullptr;
};

namespace {

template <typename F>
bool Take(void* handle, const char* name, F& into) {
  into = reinterpret_cast<F>(dlsym(handle, name));
  return into != nullptr;
}

// Narrowband, and the encoder and decoder controls the codec sets.
constexpr int kNarrowband = 0;
constexpr int kSetEnhancement = 0;
constexpr int kGetFrameSize = 3;
constexpr int kSetQuality = 4;
constexpr int kSetVbrQuality = 14;
constexpr int kSetSamplingRate = 24;

class SpeexCodec : public AudioCodec {
 public:
  explicit SpeexCodec(std::shared_ptr<const SpeexLibrary> library) : library_(std::move(library)) {
    const SpeexEntryPoints& e = library_->entries();
    const SpeexMode* mode = e.LibGetMode(kNarrowband);
    e.BitsInit(&encoderBits_);
    encoder_ = e.EncoderInit(mode);
    int rate = 8000;
    e.EncoderCtl(encoder_, kSetSamplingRate, &rate);
    int quality = 10;
    e.EncoderCtl(encoder_, kSetQuality, &quality);
    float vbrQuality = 10;
    e.EncoderCtl(encoder_, kSetVbrQuality, &vbrQuality);
    e.EncoderCtl(encoder_, kGetFrameSize, &encoderFrameSize_);
    e.BitsInit(&decoderBits_);
    decoder_ = e.DecoderInit(mode);
    e.DecoderCtl(decoder_, kGetFrameSize, &decoderFrameSize_);
    int enhancement = 0;
    e.DecoderCtl(decoder_, kSetEnhancement, &enhancement);
  }
  ~SpeexCodec() override {
    const SpeexEntryPoints& e = library_->entries();
    e.BitsDestroy(&encoderBits_);
    e.BitsDestroy(&decoderBits_);
    e.EncoderDestroy(encoder_);
    e.DecoderDestroy(decoder_);
  }
  SpeexCodec(const SpeexCodec&) = delete;
  SpeexCodec& operator=(const SpeexCodec&) = delete;

  int PayloadType() const override { return 110; }

  std::size_t Decode(std::span<const std::uint8_t> payload, std::span<std::int16_t> out) override {
    if (out.size() < kFrameSamples || payload.empty()) return 0;
    const SpeexEntryPoints& e = library_->entries();
    e.BitsReadFrom(&decoderBits_, reinterpret_cast<const char*>(payload.data()), static_cast<int>(payload.size()));
    if (e.Decode(decoder_, &decoderBits_, samples_.data()) != 0) return 0;
    for (std::size_t i = 0; i < kFrameSamples; ++i)
      out[i] = static_cast<std::int16_t>(std::clamp(std::lround(samples_[i]), -32768L, 32767L));
    return kFrameSamples;
  }

  std::size_t Encode(std::span<const std::int16_t, kFrameSamples> frame, std::span<std::uint8_t> out) override {
    const SpeexEntryPoints& e = library_->entries();
    for (std::size_t i = 0; i < kFrameSamples; ++i) samples_[i] = frame[i];
    e.BitsReset(&encoderBits_);
    e.Encode(encoder_, samples_.data(), &encoderBits_);
    int length = e.BitsNbytes(&encoderBits_);
    if (length <= 0 || static_cast<std::size_t>(length) > out.size()) return 0;
    return static_cast<std::size_t>(
        e.BitsWrite(&encoderBits_, reinterpret_cast<char*>(out.data()), static_cast<int>(out.size())));
  }

 private:
  std::shared_ptr<const SpeexLibrary> library_;
  SpeexBits encoderBits_{};
  SpeexBits decoderBits_{};
  void* encoder_ = nullptr;
  void* decoder_ = nullptr;
  int encoderFrameSize_ = 0;
  int decoderFrameSize_ = 0;
  std::array<float, kFrameSamples> samples_{};
};

}  // namespace

std::shared_ptr<const SpeexLibrary> SpeexLibrary::Load(const std::string& soname) {
  void* handle = dlopen(soname.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return nullptr;
  auto library = std::make_shared<SpeexLibrary>();
  library->handle_ = handle;
  library->entries_ = std::make_unique<SpeexEntryPoints>();
  SpeexEntryPoints& e = *library->entries_;
  bool complete = Take(handle, "speex_bits_read_from", e.BitsReadFrom) &&
                  Take(handle, "speex_decoder_init", e.DecoderInit) && Take(handle, "speex_decode", e.Decode) &&
                  Take(handle, "speex_bits_reset", e.BitsReset) && Take(handle, "speex_encode", e.Encode) &&
                  Take(handle, "speex_bits_nbytes", e.BitsNbytes) && Take(handle, "speex_bits_write", e.BitsWrite) &&
                  Take(handle, "speex_bits_init", e.BitsInit) && Take(handle, "speex_encoder_init", e.EncoderInit) &&
                  Take(handle, "speex_lib_get_mode", e.LibGetMode) &&
                  Take(handle, "speex_encoder_ctl", e.EncoderCtl) && Take(handle, "speex_decoder_ctl", e.DecoderCtl) &&
                  Take(handle, "speex_bits_destroy", e.BitsDestroy) &&
                  Take(handle, "speex_encoder_destroy", e.EncoderDestroy) &&
                  Take(handle, "speex_decoder_destroy", e.DecoderDestroy);
  // A library without every entry point counts as absent.
  if (!complete || e.LibGetMode(kNarrowband) == nullptr) return nullptr;
  return library;
}

std::shared_ptr<const SpeexLibrary> SpeexLibrary::Process() {
  static const std::shared_ptr<const SpeexLibrary> library = Load("libspeex.so.1");
  return library;
}

SpeexLibrary::~SpeexLibrary() {
  if (handle_ != nullptr) dlclose(handle_);
}

std::unique_ptr<AudioCodec> CreateSpeexCodec(std::shared_ptr<const SpeexLibrary> library) {
  if (!library) return nullptr;
  return std::make_unique<SpeexCodec>(std::move(library));
}

}  // namespace zorv::voice
