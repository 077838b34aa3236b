// Speex narrowband through libspeex.so.1, loaded at run time: without the
// library (or with one that lacks an entry point we use) there is no Speex.
#pragma once

#include <memory>
#include <string>

#include "voice/media/audio_codec.h"

namespace zorv::voice {

struct SpeexEntryPoints;

// The loaded library: taken once, kept for the life of the process.
class SpeexLibrary {
 public:
  // Loads `soname` and takes every entry point; nothing when it cannot.
  static std::shared_ptr<const SpeexLibrary> Load(const std::string& soname);
  // libspeex.so.1, loaded on first use.
  static std::shared_ptr<const SpeexLibrary> Process();
  SpeexLibrary() = default;  // empty; Load fills it
  ~SpeexLibrary();
  SpeexLibrary(const SpeexLibrary&) = delete;
  SpeexLibrary& operator=(const SpeexLibrary&) = delete;
  const SpeexEntryPoints& entries() const { return *entries_; }

 private:
  void* handle_ = nullptr;
  std::unique_ptr<SpeexEntryPoints> entries_;
};

// A Speex codec on `library` (quality 10, VBR quality 10, no perceptual
// enhancement).
std::unique_ptr<AudioCodec> CreateSpeexCodec(std::shared_ptr<const SpeexLibrary> library);

}  // namespace zorv::voice
