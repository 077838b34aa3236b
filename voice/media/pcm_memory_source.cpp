#include "voice/media/pcm_memory_source.h"

#include <algorithm>
#include <cstring>

namespace zorv::voice {

std::size_t PcmMemorySource::Position() const {
  std::lock_guard guard(lock_);
  return position_;
}

std::size_t PcmMemorySource::Size() const {
  std::lock_guard guard(lock_);
  return pcm_.size();
}

void PcmMemorySource::SetPosition(std::size_t position) {
  std::lock_guard guard(lock_);
  position_ = std::min(position, pcm_.size());
}

std::size_t PcmMemorySource::Read(std::span<std::uint8_t> into) {
  std::lock_guard guard(lock_);
  std::size_t n = std::min(into.size(), pcm_.size() - position_);
  if (n > 0) std::memcpy(into.data(), pcm_.data() + position_, n);
  position_ += n;
  return n;
}

void PcmMemorySource::SetPcm(std::string pcm) {
  std::lock_guard guard(lock_);
  pcm_ = std::move(pcm);
  position_ = 0;
}

}  // namespace zorv::voice
