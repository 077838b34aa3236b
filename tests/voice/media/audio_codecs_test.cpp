// The call codecs: G.711 against its reference values and sox, GSM against
// libgsm's own command-line decoder, Speex with and without its library.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>

#include "media_fixtures.h"
#include "voice/media/audio_codec.h"
#include "voice/media/g711_codecs.h"
#include "voice/media/gsm_codec.h"
#include "voice/media/speex_codec.h"

namespace zorv::voice {
namespace {

using Frame = std::array<std::int16_t, kFrameSamples>;

Frame Constant(std::int16_t value) {
  Frame f;
  f.fill(value);
  return f;
}

Frame Sine(double hz, double amplitude, std::size_t offset = 0) {
  Frame f;
  for (std::size_t i = 0; i < kFrameSamples; ++i)
    f[i] = static_cast<std::int16_t>(
        std::lround(amplitude * std::sin(2 * std::numbers::pi * hz * static_cast<double>(i + offset) / 8000)));
  return f;
}

std::vector<std::uint8_t> EncodeFrame(AudioCodec& codec, const Frame& frame) {
  std::vector<std::uint8_t> out(kMaxRtpPayload);
  out.resize(codec.Encode(frame, out));
  return out;
}

TEST(AudioCodecs, CreateCodecByPayloadType) {
  const struct {
    int type;
    bool made;
  } cases[] = {{0, true}, {8, true}, {3, true}, {110, SpeexAvailable()}, {101, false}, {9, false}, {-1, false}};
  for (const auto& c : cases) {
    std::unique_ptr<AudioCodec> codec = CreateCodec(c.type);
    ASSERT_EQ(codec != nullptr, c.made) << c.type;
    if (codec) {
      EXPECT_EQ(codec->PayloadType(), c.type);
      EXPECT_EQ(codec->FrameSize(), kFrameSamples);
    }
  }
}

TEST(AudioCodecs, UlawAndAlawReferenceValues) {
  const struct {
    std::int16_t sample;
    std::uint8_t ulaw;  // sent by the µ-law codec
    std::uint8_t alaw;  // sent by the A-law codec
  } cases[] = {
      {0, 0xFF, 0xD5},         // silence
      {1000, 0xCE, 0xFA},      // mid-range, both signs
      {-1000, 0x4E, 0x7A},
      {32767, 0x80, 0xAA},     // clipped at the top
      {-32768, 0x02, 0x2A},    // µ-law's all-zero code goes out as 0x02
      {-32124, 0x02, 0x2A},
      {100, 0xF2, 0xD3},
      {-8, 0x7E, 0x55},
  };
  auto pcmu = CreateCodec(0);
  auto pcma = CreateCodec(8);
  for (const auto& c : cases) {
    EXPECT_EQ(EncodeFrame(*pcmu, Constant(c.sample)).at(0), c.ulaw) << c.sample;
    EXPECT_EQ(EncodeFrame(*pcma, Constant(c.sample)).at(0), c.alaw) << c.sample;
  }
}

TEST(AudioCodecs, UlawAgreesWithSoxOverTheWholeRange) {
  // sox rounds at the segment steps where the reference encoder truncates:
  // there the two may differ by one step, nowhere else.
  zorv::test::TempFolder folder;
  std::string linear;
  for (int v = -32768; v <= 32767; ++v) {
    linear.push_back(static_cast<char>(v & 0xFF));
    linear.push_back(static_cast<char>((v >> 8) & 0xFF));
  }
  zorv::test::WriteFile(folder.file("all.raw"), linear);
  test::RunSox({"-D", "-t", "raw", "-r", "8000", "-e", "signed-integer", "-b", "16", "-c", "1", folder.file("all.raw"),
                "-t", "raw", "-e", "mu-law", "-b", "8", folder.file("all.ul")});
  std::string expected = zorv::test::ReadFile(folder.file("all.ul"));
  ASSERT_EQ(expected.size(), 65536u);

  auto pcmu = CreateCodec(0);
  std::vector<std::int16_t> samples = test::RawSamples(linear);
  std::vector<int> levels;
  for (int c = 0; c < 256; ++c) levels.push_back(UlawToLinear(static_cast<std::uint8_t>(c)));
  std::sort(levels.begin(), levels.end());
  levels.erase(std::unique(levels.begin(), levels.end()), levels.end());
  auto level = [&](int code) {
    return std::lower_bound(levels.begin(), levels.end(), UlawToLinear(static_cast<std::uint8_t>(code))) -
           levels.begin();
  };
  std::size_t differing = 0;
  for (std::size_t at = 0; at + kFrameSamples <= samples.size(); at += kFrameSamples) {
    Frame frame;
    std::copy_n(samples.begin() + static_cast<std::ptrdiff_t>(at), kFrameSamples, frame.begin());
    std::vector<std::uint8_t> payload = EncodeFrame(*pcmu, frame);
    ASSERT_EQ(payload.size(), kFrameSamples);
    for (std::size_t i = 0; i < kFrameSamples; ++i) {
      int want = static_cast<std::uint8_t>(expected[at + i]);
      int got = payload[i] == 0x02 && want <= 0x02 ? want : payload[i];  // the zero trap
      if (got == want) continue;
      ++differing;
      ASSERT_EQ(std::abs(level(got) - level(want)), 1) << "sample " << samples[at + i];
    }
  }
  EXPECT_LT(differing, 65536u / 100);

  // Decoding is exact: every code expands as sox expands it.
  std::string codes;
  for (int c = 0; c < 256; ++c) codes.push_back(static_cast<char>(c));
  zorv::test::WriteFile(folder.file("codes.ul"), codes);
  test::RunSox({"-D", "-t", "raw", "-r", "8000", "-e", "mu-law", "-b", "8", "-c", "1", folder.file("codes.ul"), "-t",
                "raw", "-e", "signed-integer", "-b", "16", folder.file("codes.raw")});
  std::vector<std::int16_t> soxValues = test::RawSamples(zorv::test::ReadFile(folder.file("codes.raw")));
  std::array<std::int16_t, 256> decoded{};
  ASSERT_EQ(pcmu->Decode(std::span(reinterpret_cast<const std::uint8_t*>(codes.data()), 256), decoded), 256u);
  EXPECT_EQ(std::vector<std::int16_t>(decoded.begin(), decoded.end()), soxValues);
}

TEST(AudioCodecs, SilentUlawFramesNeverHoldZero) {
  auto pcmu = CreateCodec(0);
  for (std::int16_t level : {0, 1, -1, 16, -16}) {
    std::vector<std::uint8_t> payload = EncodeFrame(*pcmu, Constant(level));
    EXPECT_EQ(std::count(payload.begin(), payload.end(), 0), 0) << level;
  }
}

TEST(AudioCodecs, AlawPassesThroughUlawBothWays) {
  // Every A-law code decodes to the µ-law value of its transcoding, and sox's
  // own A-law expansion lies within one µ-law step of it.
  zorv::test::TempFolder folder;
  std::string codes;
  for (int c = 0; c < 256; ++c) codes.push_back(static_cast<char>(c));
  zorv::test::WriteFile(folder.file("codes.al"), codes);
  test::RunSox({"-D", "-t", "raw", "-r", "8000", "-e", "a-law", "-b", "8", "-c", "1", folder.file("codes.al"), "-t", "raw",
                "-e", "signed-integer", "-b", "16", folder.file("codes.raw")});
  std::vector<std::int16_t> soxValues = test::RawSamples(zorv::test::ReadFile(folder.file("codes.raw")));
  ASSERT_EQ(soxValues.size(), 256u);

  auto pcma = CreateCodec(8);
  std::array<std::int16_t, 256> decoded{};
  ASSERT_EQ(pcma->Decode(std::span(reinterpret_cast<const std::uint8_t*>(codes.data()), 256), decoded), 256u);
  for (int c = 0; c < 256; ++c) {
    auto code = static_cast<std::uint8_t>(c);
    EXPECT_EQ(decoded[static_cast<std::size_t>(c)], UlawToLinear(AlawToUlaw(code))) << c;
    double step = std::max(16.0, std::abs(soxValues[static_cast<std::size_t>(c)]) / 8.0);
    EXPECT_LE(std::abs(decoded[static_cast<std::size_t>(c)] - soxValues[static_cast<std::size_t>(c)]), step) << c;
  }
  // Transcoding there and back keeps every µ-law code but the few A-law
  // cannot tell apart.
  int changed = 0;
  for (int c = 0; c < 256; ++c) changed += AlawToUlaw(UlawToAlaw(static_cast<std::uint8_t>(c))) != c;
  EXPECT_LT(changed, 40);
}

TEST(AudioCodecs, DecodedLengths) {
  const struct {
    int type;
    std::size_t payload;
    std::size_t samples;
  } cases[] = {{0, 160, 160}, {8, 160, 160}, {0, 80, 80}, {3, 33, 160}, {3, 20, 0}};
  for (const auto& c : cases) {
    auto codec = CreateCodec(c.type);
    std::vector<std::uint8_t> payload = EncodeFrame(*codec, Sine(440, 8000));
    payload.resize(c.payload, 0xD0);
    std::array<std::int16_t, 2048> out{};
    EXPECT_EQ(codec->Decode(payload, out), c.samples) << c.type << " " << c.payload;
  }
}

TEST(AudioCodecs, GsmFramesCarryTheSignatureAndDecodeWithUntoast) {
  zorv::test::TempFolder folder;
  auto gsm = CreateCodec(3);
  auto check = CreateGsmCodec();
  std::string stream;
  std::vector<std::int16_t> ours;
  for (std::size_t f = 0; f < 25; ++f) {
    std::vector<std::uint8_t> payload = EncodeFrame(*gsm, Sine(440, 12000, f * kFrameSamples));
    ASSERT_EQ(payload.size(), kGsmFrameBytes);
    EXPECT_EQ(payload[0] >> 4, 0xD) << f;
    stream.append(payload.begin(), payload.end());
    std::array<std::int16_t, kFrameSamples> out{};
    ASSERT_EQ(check->Decode(payload, out), kFrameSamples);
    ours.insert(ours.end(), out.begin(), out.end());
  }
  zorv::test::WriteFile(folder.file("speech.gsm"), stream);
  ProcessRequest request;
  request.Arguments = {"untoast", "-l", "-c", folder.file("speech.gsm")};
  ProcessResult result = RunProcess(request);
  ASSERT_EQ(result.ExitCode, 0) << result.Errors << result.StartError;
  std::vector<std::int16_t> theirs = test::RawSamples(result.Output);
  ASSERT_EQ(theirs.size(), ours.size());
  EXPECT_EQ(theirs, ours);
  // And what comes back is the tone, not silence.
  double energy = 0;
  for (std::int16_t s : theirs) energy += static_cast<double>(s) * s;
  EXPECT_GT(std::sqrt(energy / static_cast<double>(theirs.size())), 3000);
}

TEST(AudioCodecs, SpeexRoundTripWhenItsLibraryIsThere) {
  if (!SpeexAvailable()) GTEST_SKIP() << "libspeex.so.1 is not installed";
  auto speex = CreateCodec(110);
  ASSERT_TRUE(speex);
  double energy = 0;
  for (std::size_t f = 0; f < 10; ++f) {
    std::vector<std::uint8_t> payload = EncodeFrame(*speex, Sine(440, 10000, f * kFrameSamples));
    ASSERT_GT(payload.size(), 0u);
    ASSERT_LE(payload.size(), kMaxRtpPayload);
    std::array<std::int16_t, kFrameSamples> out{};
    ASSERT_EQ(speex->Decode(payload, out), kFrameSamples);
    if (f >= 5)
      for (std::int16_t s : out) energy += static_cast<double>(s) * s;
  }
  EXPECT_GT(std::sqrt(energy / (5.0 * kFrameSamples)), 2000);
}

TEST(AudioCodecs, SpeexIsAbsentWithoutAUsableLibrary) {
  // A library that is not there, and one that lacks the entry points.
  EXPECT_EQ(SpeexLibrary::Load("libzorv-no-such-speex.so.1"), nullptr);
  EXPECT_EQ(SpeexLibrary::Load("libm.so.6"), nullptr);
  EXPECT_EQ(CreateSpeexCodec(nullptr), nullptr);
}

}  // namespace
}  // namespace zorv::voice
