// Audio that replaces a call's microphone: a WAV file or spoken text, held
// as 16-bit 8000 Hz mono bytes. Positions and sizes count those bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace zorv::voice {

class WavSource {
 public:
  virtual ~WavSource() = default;
  virtual std::size_t Position() const = 0;
  virtual std::size_t Size() const = 0;
  virtual void SetPosition(std::size_t position) = 0;
  // Copies up to into.size() bytes from the position on; returns how many.
  virtual std::size_t Read(std::span<std::uint8_t> into) = 0;
};

}  // namespace zorv::voice
