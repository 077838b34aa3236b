// The in-band key detector and the silence test of its filter bank, on
// tones made by sox.
#include <gtest/gtest.h>

#include <random>

#include "media_fixtures.h"
#include "voice/media/dtmf_detector.h"

namespace zorv::voice {
namespace {

std::array<std::uint8_t, kFrameSamples> FirstFrame(const std::vector<std::int16_t>& samples) {
  return DetectorSamples(std::span(samples).first(kFrameSamples));
}

// The samples as unsigned 8-bit samples, as sox writes them.
std::array<std::uint8_t, kFrameSamples> SoxUnsignedFrame(const zorv::test::TempFolder& folder, int low, int high) {
  std::string path = folder.file("tone.u8");
  test::RunSox({"-n", "-r", "8000", "-b", "8", "-e", "unsigned-integer", "-c", "1", "-t", "raw", path, "synth",
                "0.02", "sine", std::to_string(low), "sine", "mix", std::to_string(high)});
  std::string bytes = zorv::test::ReadFile(path);
  std::array<std::uint8_t, kFrameSamples> frame{};
  EXPECT_EQ(bytes.size(), kFrameSamples);
  std::copy_n(bytes.begin(), std::min(bytes.size(), kFrameSamples), frame.begin());
  return frame;
}

TEST(DtmfDetector, EveryKeyOfTheGrid) {
  zorv::test::TempFolder folder;
  const int rows[] = {697, 770, 852, 941};
  const int columns[] = {1209, 1336, 1477};
  const char* keys[4][3] = {{"1", "2", "3"}, {"4", "5", "6"}, {"7", "8", "9"}, {"*", "0", "#"}};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 3; ++c) {
      EXPECT_EQ(DetectInbandDtmf(SoxUnsignedFrame(folder, rows[r], columns[c])), keys[r][c]) << keys[r][c];
      // The same tone as 16-bit call audio, as the receive path hands it on.
      EXPECT_EQ(DetectInbandDtmf(FirstFrame(test::TonePair(folder, rows[r], columns[c], 0.02))), keys[r][c])
          << keys[r][c] << " from 16-bit samples";
    }
}

TEST(DtmfDetector, NoKeyInNoiseSilenceOrOtherTones) {
  zorv::test::TempFolder folder;
  std::array<std::uint8_t, kFrameSamples> silence{};
  silence.fill(128);
  EXPECT_EQ(DetectInbandDtmf(silence), "");

  std::mt19937 random(7);
  std::uniform_int_distribution<int> level(0, 255);
  std::array<std::uint8_t, kFrameSamples> noise{};
  for (auto& b : noise) b = static_cast<std::uint8_t>(level(random));
  EXPECT_EQ(DetectInbandDtmf(noise), "");

  const struct {
    int low, high;
  } others[] = {{440, 480},     // a ring-back tone
                {697, 770},     // two rows
                {1209, 1477},   // two columns
                {400, 2500}};   // bins, but neither a row nor a column
  for (const auto& o : others)
    EXPECT_EQ(DetectInbandDtmf(SoxUnsignedFrame(folder, o.low, o.high)), "") << o.low << "+" << o.high;

  // A single DTMF frequency is not a key.
  std::string path = folder.file("single.u8");
  test::RunSox({"-n", "-r", "8000", "-b", "8", "-e", "unsigned-integer", "-c", "1", "-t", "raw", path, "synth",
                "0.02", "sine", "770"});
  std::string bytes = zorv::test::ReadFile(path);
  ASSERT_EQ(bytes.size(), kFrameSamples);
  std::array<std::uint8_t, kFrameSamples> single{};
  std::copy(bytes.begin(), bytes.end(), single.begin());
  EXPECT_EQ(DetectInbandDtmf(single), "");
}

TEST(DtmfDetector, SilentFramesAgainstTheThreshold) {
  zorv::test::TempFolder folder;
  std::vector<std::int16_t> quiet(kFrameSamples, 0);
  for (std::size_t i = 0; i < quiet.size(); ++i) quiet[i] = static_cast<std::int16_t>(i % 2 == 0 ? 16 : -16);
  std::vector<std::int16_t> tone = test::TonePair(folder, 770, 1336, 0.02);
  const struct {
    const std::vector<std::int16_t>* frame;
    int threshold;
    bool silent;
  } cases[] = {{&quiet, 100, true}, {&quiet, 1, true}, {&tone, 100, false}, {&tone, 1000000, true}};
  for (const auto& c : cases)
    EXPECT_EQ(IsSilentFrame(FirstFrame(*c.frame), c.threshold), c.silent) << c.threshold;
}

}  // namespace
}  // namespace zorv::voice
