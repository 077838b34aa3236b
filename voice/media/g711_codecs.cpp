#include "voice/media/g711_codecs.h"

#include <algorithm>
#include <array>

namespace zorv::voice {

namespace {

// The G.711 transcoding tables between µ-law and A-law, indexed by the
// magnitude code (sign bit clear) with one added.
constexpr std::array<std::uint8_t, 128> kUlawToAlaw = {
    1,   1,   2,   2,   3,   3,   4,   4,   5,   5,   6,   6,   7,   7,   8,   8,   9,   10,  11,  12,  13,  14,
    15,  16,  17,  18,  19,  20,  21,  22,  23,  24,  25,  27,  29,  31,  33,  34,  35,  36,  37,  38,  39,  40,
    41,  42,  43,  44,  46,  48,  49,  50,  51,  52,  53,  54,  55,  56,  57,  58,  59,  60,  61,  62,  64,  65,
    66,  67,  68,  69,  70,  71,  72,  73,  74,  75,  76,  77,  78,  79,  80,  82,  83,  84,  85,  86,  87,  88,
    89,  90,  91,  92,  93,  94,  95,  96,  97,  98,  99,  100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110,
    111, 112, 113, 114, 115, 116, 117, 118, 119, 120, 121, 122, 123, 124, 125, 126, 127, 128};

constexpr std::array<std::uint8_t, 128> kAlawToUlaw = {
    1,   3,   5,   7,   9,   11,  13,  15,  16,  17,  18,  19,  20,  21,  22,  23,  24,  25,  26,  27,  28,  29,
    30,  31,  32,  32,  33,  33,  34,  34,  35,  35,  36,  37,  38,  39,  40,  41,  42,  43,  44,  45,  46,  47,
    48,  48,  49,  49,  50,  51,  52,  53,  54,  55,  56,  57,  58,  59,  60,  61,  62,  63,  64,  64,  65,  66,
    67,  68,  69,  70,  71,  72,  73,  74,  75,  76,  77,  78,  79,  80,  80,  81,  82,  83,  84,  85,  86,  87,
    88,  89,  90,  91,  92,  93,  94,  95,  96,  97,  98,  99,  100, 101, 102, 103, 104, 105, 106, 107, 108, 109,
    110, 111, 112, 113, 114, 115, 116, 117, 118, 119, 120, 121, 122, 123, 124, 125, 126, 127};

constexpr std::array<std::uint8_t, 256> MakeExponentTable() {
  std::array<std::uint8_t, 256> table{};
  for (int i = 1; i < 256; ++i) {
    std::uint8_t exponent = 0;
    for (int v = i; v > 1; v >>= 1) ++exponent;
    table[static_cast<std::size_t>(i)] = exponent;
  }
  return table;
}
constexpr std::array<std::uint8_t, 256> kExponent = MakeExponentTable();

std::size_t DecodeEach(std::span<const std::uint8_t> payload, std::span<std::int16_t> out,
                       std::int16_t (*expand)(std::uint8_t)) {
  std::size_t n = std::min(payload.size(), out.size());
  for (std::size_t i = 0; i < n; ++i) out[i] = expand(payload[i]);
  return n;
}

std::int16_t ExpandAlaw(std::uint8_t code) { return UlawToLinear(AlawToUlaw(code)); }

class PcmuCodec : public AudioCodec {
 public:
  int PayloadType() const override { return 0; }
  std::size_t Decode(std::span<const std::uint8_t> payload, std::span<std::int16_t> out) override {
    return DecodeEach(payload, out, UlawToLinear);
  }
  std::size_t Encode(std::span<const std::int16_t, kFrameSamples> frame, std::span<std::uint8_t> out) override {
    for (std::size_t i = 0; i < kFrameSamples; ++i) {
      std::uint8_t code = LinearToUlaw(frame[i]);
      // An all-zero µ-law byte upsets some receivers (zero trap).
      out[i] = code == 0x00 ? 0x02 : code;
    }
    return kFrameSamples;
  }
};

class PcmaCodec : public AudioCodec {
 public:
  int PayloadType() const override { return 8; }
  std::size_t Decode(std::span<const std::uint8_t> payload, std::span<std::int16_t> out) override {
    return DecodeEach(payload, out, ExpandAlaw);
  }
  std::size_t Encode(std::span<const std::int16_t, kFrameSamples> frame, std::span<std::uint8_t> out) override {
    for (std::size_t i = 0; i < kFrameSamples; ++i) out[i] = UlawToAlaw(LinearToUlawByTable(frame[i]));
    return kFrameSamples;
  }
};

}  // namespace

std::uint8_t LinearToUlaw(std::int16_t sample) {
  constexpr std::array<int, 8> kSegmentEnd = {0x3F, 0x7F, 0xFF, 0x1FF, 0x3FF, 0x7FF, 0xFFF, 0x1FFF};
  int value = sample >> 2;
  int mask = 0xFF;
  if (value < 0) {
    value = -value;
    mask = 0x7F;
  }
  value = std::min(value, 8159) + 33;
  std::size_t segment = 0;
  while (segment < kSegmentEnd.size() && value > kSegmentEnd[segment]) ++segment;
  if (segment >= kSegmentEnd.size()) return static_cast<std::uint8_t>(0x7F ^ mask);
  int code = static_cast<int>(segment << 4) | ((value >> (segment + 1)) & 0x0F);
  return static_cast<std::uint8_t>(code ^ mask);
}

std::uint8_t LinearToUlawByTable(std::int16_t sample) {
  int value = sample;
  int sign = (value >> 8) & 0x80;
  if (sign != 0) value = -value;
  value = std::min(value, 32635) + 132;
  int exponent = kExponent[static_cast<std::size_t>((value >> 7) & 0xFF)];
  int mantissa = (value >> (exponent + 3)) & 0x0F;
  return static_cast<std::uint8_t>(~(sign | (exponent << 4) | mantissa));
}

std::int16_t UlawToLinear(std::uint8_t code) {
  int u = ~code & 0xFF;
  int t = ((u & 0x0F) << 3) + 0x84;
  t <<= (u & 0x70) >> 4;
  return static_cast<std::int16_t>((u & 0x80) != 0 ? 0x84 - t : t - 0x84);
}

std::uint8_t UlawToAlaw(std::uint8_t code) {
  if ((code & 0x80) != 0) return static_cast<std::uint8_t>(0xD5 ^ (kUlawToAlaw[0xFF ^ code] - 1));
  return static_cast<std::uint8_t>(0x55 ^ (kUlawToAlaw[0x7F ^ code] - 1));
}

std::uint8_t AlawToUlaw(std::uint8_t code) {
  if ((code & 0x80) != 0) return static_cast<std::uint8_t>(0xFF ^ kAlawToUlaw[code ^ 0xD5]);
  return static_cast<std::uint8_t>(0x7F ^ kAlawToUlaw[code ^ 0x55]);
}

std::unique_ptr<AudioCodec> CreatePcmuCodec() { return std::make_unique<PcmuCodec>(); }
std::unique_ptr<AudioCodec> CreatePcmaCodec() { return std::make_unique<PcmaCodec>(); }

}  // namespace zorv::voice
