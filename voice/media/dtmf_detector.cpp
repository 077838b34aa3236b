#include "voice/media/dtmf_detector.h"

#include <algorithm>
#include <vector>

namespace zorv::voice {

namespace {

// 2·cos(2π f / 8000) for about 367, 433, 467, 633, 700, 767, 867, 900, 933,
// 1100, 1200, 1300, 1333, 1476, 1633, 1700, 2400 and 2600 Hz: the DTMF rows
// and columns with bins between them, so that speech lights several bins.
constexpr std::array<double, kToneBins> kCoefficients = {
    1.917639, 1.885283, 1.867161, 1.757634, 1.70528,  1.648252, 1.554292,  1.520812,  1.48629,
    1.298896, 1.175571, 1.044997, 1.0,      0.8,      0.568031, 0.466891, -0.618034, -0.907981};

// Bins of the rows (697, 770, 852, 941 Hz) and columns (1209, 1336, 1477 Hz).
constexpr std::array<std::size_t, 4> kRowBins = {4, 5, 6, 8};
constexpr std::array<std::size_t, 3> kColumnBins = {10, 12, 13};
constexpr const char* kKeys[4][3] = {{"1", "2", "3"}, {"4", "5", "6"}, {"7", "8", "9"}, {"*", "0", "#"}};

constexpr double kLeastKeyPower = 100;

}  // namespace

std::array<double, kToneBins> ToneBinPowers(std::span<const std::uint8_t, kFrameSamples> samples) {
  std::array<double, kToneBins> powers{};
  for (std::size_t k = 0; k < kToneBins; ++k) {
    double c = kCoefficients[k];
    double s1 = 0;
    double s2 = 0;
    for (std::uint8_t b : samples) {
      double x = (static_cast<double>(b) - 128.0) / 128.0;
      double s = x + c * s1 - s2;
      s2 = s1;
      s1 = s;
    }
    powers[k] = s1 * s1 + s2 * s2 - c * s1 * s2;
  }
  return powers;
}

std::string DetectInbandDtmf(std::span<const std::uint8_t, kFrameSamples> samples) {
  std::array<double, kToneBins> powers = ToneBinPowers(samples);
  double largest = *std::max_element(powers.begin(), powers.end());
  if (largest < kLeastKeyPower) return {};
  std::vector<std::size_t> active;
  for (std::size_t k = 0; k < kToneBins; ++k)
    if (powers[k] > 0.1 * largest) active.push_back(k);
  if (active.size() != 2) return {};
  // Ascending bins: a row bin always lies below a column bin.
  auto row = std::find(kRowBins.begin(), kRowBins.end(), active[0]);
  auto column = std::find(kColumnBins.begin(), kColumnBins.end(), active[1]);
  if (row == kRowBins.end() || column == kColumnBins.end()) return {};
  return kKeys[row - kRowBins.begin()][column - kColumnBins.begin()];
}

bool IsSilentFrame(std::span<const std::uint8_t, kFrameSamples> samples, int threshold) {
  std::array<double, kToneBins> powers = ToneBinPowers(samples);
  return *std::max_element(powers.begin(), powers.end()) < threshold;
}

std::array<std::uint8_t, kFrameSamples> DetectorSamples(std::span<const std::int16_t> frame) {
  // Half the 8-bit range, centred on 128 as the detector reads its samples:
  // a loud tone pair stays clear of clipping.
  std::array<std::uint8_t, kFrameSamples> bytes{};
  bytes.fill(128);
  std::size_t n = std::min(frame.size(), kFrameSamples);
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>((frame[i] >> 9) + 128);
  return bytes;
}

}  // namespace zorv::voice
