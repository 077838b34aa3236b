// A WAV source over audio held in memory: 16-bit 8000 Hz mono bytes.
#pragma once

#include <mutex>
#include <string>

#include "voice/media/wav_source.h"

namespace zorv::voice {

class PcmMemorySource : public WavSource {
 public:
  std::size_t Position() const override;
  std::size_t Size() const override;
  void SetPosition(std::size_t position) override;  // clamped to Size()
  std::size_t Read(std::span<std::uint8_t> into) override;

 protected:
  PcmMemorySource() = default;
  explicit PcmMemorySource(std::string pcm) : pcm_(std::move(pcm)) {}
  void SetPcm(std::string pcm);

 private:
  mutable std::mutex lock_;
  std::string pcm_;
  std::size_t position_ = 0;
};

}  // namespace zorv::voice
