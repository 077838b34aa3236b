// Stand-ins for a call's media in tests: a codec that sends each sample as
// two little-endian bytes, media threads that do nothing, and a WAV source
// held in memory.
#pragma once

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "voice/media/call_media.h"

namespace zorv::voice::testing_media {

class RawCodec : public AudioCodec {
 public:
  explicit RawCodec(int type) : type_(type) {}
  int PayloadType() const override { return type_; }
  std::size_t Decode(std::span<const std::uint8_t> payload, std::span<std::int16_t> out) override {
    const std::size_t n = std::min(out.size(), payload.size() / 2);
    std::memcpy(out.data(), payload.data(), n * 2);
    return n;
  }
  std::size_t Encode(std::span<const std::int16_t, kFrameSamples> frame, std::span<std::uint8_t> out) override {
    std::memcpy(out.data(), frame.data(), kFrameBytes);
    return kFrameBytes;
  }

 private:
  int type_;
};

class MemoryWav : public WavSource {
 public:
  explicit MemoryWav(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
  std::size_t Position() const override { return position_; }
  std::size_t Size() const override { return bytes_.size(); }
  void SetPosition(std::size_t position) override { position_ = std::min(position, bytes_.size()); }
  std::size_t Read(std::span<std::uint8_t> into) override {
    const std::size_t n = std::min(into.size(), bytes_.size() - position_);
    std::memcpy(into.data(), bytes_.data() + position_, n);
    position_ += n;
    return n;
  }

 private:
  std::vector<std::uint8_t> bytes_;
  std::size_t position_ = 0;
};

// Payload types 0 and 8 with the raw codec; media threads that count their starts.
inline CallMediaMakers TestMediaMakers(std::shared_ptr<int> starts = std::make_shared<int>(0)) {
  CallMediaMakers makers;
  makers.Codecs = [](int type) -> std::unique_ptr<AudioCodec> {
    if (type == 0 || type == 8) return std::make_unique<RawCodec>(type);
    return nullptr;
  };
  makers.Threads = [starts](const CallMediaRequest&) {
    ++*starts;
    return std::make_unique<CallMediaThreads>();
  };
  makers.OpenWav = [](const std::string&) -> std::unique_ptr<WavSource> {
    return std::make_unique<MemoryWav>(std::vector<std::uint8_t>(kFrameBytes * 3, 1));
  };
  makers.Speak = [](const std::string&, const std::string&) -> std::unique_ptr<WavSource> {
    return std::make_unique<MemoryWav>(std::vector<std::uint8_t>(kFrameBytes * 3, 2));
  };
  return makers;
}

}  // namespace zorv::voice::testing_media
