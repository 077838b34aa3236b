// WAV files converted to call audio, and text spoken into it.
#include <gtest/gtest.h>

#include <cmath>

#include "media_fixtures.h"
#include "voice/media/wav_convert.h"
#include "voice/media/wav_file.h"
#include "voice/media/wav_stream.h"

namespace zorv::voice {
namespace {

// A WAV file of `seconds` of a 440 Hz tone made by sox with the options given.
std::string SoxWav(const zorv::test::TempFolder& folder, const std::string& name,
                   const std::vector<std::string>& format, double seconds = 0.5) {
  std::vector<std::string> args{"-n"};
  args.insert(args.end(), format.begin(), format.end());
  args.insert(args.end(), {folder.file(name), "synth", std::to_string(seconds), "sine", "440"});
  test::RunSox(args);
  return folder.file(name);
}

double Rms(const std::vector<std::int16_t>& samples) {
  double sum = 0;
  for (std::int16_t s : samples) sum += static_cast<double>(s) * s;
  return samples.empty() ? 0 : std::sqrt(sum / static_cast<double>(samples.size()));
}

std::string Pcm(WavSource& source) {
  std::string bytes(source.Size(), '\0');
  source.SetPosition(0);
  bytes.resize(source.Read(std::span(reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size())));
  return bytes;
}

TEST(WavSources, ConvertedToCallAudio) {
  zorv::test::TempFolder folder;
  const struct {
    const char* name;
    std::vector<std::string> format;
  } cases[] = {
      {"call.wav", {"-r", "8000", "-b", "16", "-c", "1"}},
      {"22k.wav", {"-r", "22050", "-b", "16", "-c", "1"}},
      {"44k-stereo.wav", {"-r", "44100", "-b", "16", "-c", "2"}},
      {"8k-stereo.wav", {"-r", "8000", "-b", "16", "-c", "2"}},
      {"11k-8bit.wav", {"-r", "11025", "-b", "8", "-c", "1"}},
  };
  for (const auto& c : cases) {
    std::string path = SoxWav(folder, c.name, c.format);
    WavFile wav(path);
    EXPECT_EQ(wav.Position(), 0u) << c.name;
    // Half a second at 8000 Hz, 16-bit mono.
    EXPECT_NEAR(static_cast<double>(wav.Size()), 8000.0, 80) << c.name;
    std::vector<std::int16_t> samples = test::RawSamples(Pcm(wav));
    EXPECT_GT(Rms(samples), 10000) << c.name;  // the tone at its level, not noise or half of it
  }
}

TEST(WavSources, CallAudioIsUsedUnchanged) {
  zorv::test::TempFolder folder;
  std::string path = SoxWav(folder, "call.wav", {"-r", "8000", "-b", "16", "-c", "1"});
  std::string bytes = zorv::test::ReadFile(path);
  WavDescription d = ReadWavDescription(bytes);
  WavFile wav(path);
  EXPECT_EQ(Pcm(wav), bytes.substr(d.DataStart, d.DataLength));
}

TEST(WavSources, StereoIsMixedDown) {
  // Left holds the tone, right the same tone inverted: mixed they cancel.
  zorv::test::TempFolder folder;
  std::string path = folder.file("cancel.wav");
  test::RunSox({"-n", "-r", "8000", "-b", "16", "-c", "2", path, "synth", "0.2", "sine", "440", "remix", "1", "1v-1"});
  WavFile wav(path);
  EXPECT_NEAR(static_cast<double>(wav.Size()), 3200.0, 4);
  EXPECT_LT(Rms(test::RawSamples(Pcm(wav))), 2);
}

TEST(WavSources, RefusedSources) {
  zorv::test::TempFolder folder;
  // A format chunk (PCM, mono, 8000 Hz, 16 bits) and nothing after it.
  std::string noData = std::string("RIFF") + std::string("\x1c\0\0\0", 4) + "WAVE" + "fmt " +
                       std::string("\x10\0\0\0\x01\0\x01\0\x40\x1f\0\0\x80\x3e\0\0\x02\0\x10\0", 20);
  std::string floatWav = SoxWav(folder, "float.wav", {"-r", "8000", "-e", "floating-point", "-b", "32", "-c", "1"});
  const struct {
    const char* name;
    std::string bytes;
    const char* error;
  } cases[] = {
      {"raw.wav", std::string(800, '\x10'), "Not a RIFF WAVE file"},
      {"empty.wav", "", "Not a RIFF WAVE file"},
      {"nodata.wav", noData, "no data chunk"},
      {"float.wav", zorv::test::ReadFile(floatWav), "Unsupported WAVE format"},
  };
  for (const auto& c : cases) {
    std::string path = folder.file(std::string("refused-") + c.name);
    zorv::test::WriteFile(path, c.bytes);
    try {
      WavFile wav(path);
      ADD_FAILURE() << c.name << " was accepted";
    } catch (const WavError& e) {
      EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << c.name << ": " << e.what();
      EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    }
  }
  EXPECT_THROW(WavFile(folder.file("missing.wav")), WavError);
}

TEST(WavSources, ReadsAndPositions) {
  zorv::test::TempFolder folder;
  WavFile wav(SoxWav(folder, "call.wav", {"-r", "8000", "-b", "16", "-c", "1"}, 0.01));
  ASSERT_EQ(wav.Size(), 160u);
  std::array<std::uint8_t, 100> buffer{};
  EXPECT_EQ(wav.Read(buffer), 100u);
  EXPECT_EQ(wav.Position(), 100u);
  EXPECT_EQ(wav.Read(buffer), 60u);
  EXPECT_EQ(wav.Read(buffer), 0u);
  wav.SetPosition(1000);
  EXPECT_EQ(wav.Position(), 160u);
  wav.SetPosition(150);
  EXPECT_EQ(wav.Read(buffer), 10u);
}

TEST(WavSources, SpokenTextIsCallAudio) {
  WavStream speech("Hello, this is a test.", -1);
  EXPECT_EQ(speech.Position(), 0u);
  EXPECT_EQ(speech.Size() % 2, 0u);
  // A short sentence: between half a second and five seconds at 8000 Hz.
  EXPECT_GT(speech.Size(), 8000u);
  EXPECT_LT(speech.Size(), 80000u);
  EXPECT_GT(Rms(test::RawSamples(Pcm(speech))), 300);
}

}  // namespace
}  // namespace zorv::voice
