// Speech for mails and the voice page: the settings' mapping onto the
// speech component, the MP3 written, the lists, and failures returned with
// their text.
#include "delivery/phone/speech_to_mp3.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "common/process/process_runner.h"
#include "core/core_fixture.h"

namespace zorv::test {
namespace {

// The sample rate mpg123 decodes the MP3 at.
long DecodedRate(const std::string& mp3, const std::string& wav) {
  ProcessRequest request;
  request.Arguments = {"mpg123", "-q", "-w", wav, mp3};
  ProcessResult r = RunProcess(request);
  EXPECT_EQ(r.ExitCode, 0) << r.Errors;
  const std::string bytes = ReadFile(wav);
  if (bytes.size() < 44) return 0;
  long rate = 0;
  for (int i = 3; i >= 0; --i) rate = rate * 256 + static_cast<unsigned char>(bytes[24 + static_cast<std::size_t>(i)]);
  return rate;
}

class SpeechToMp3 : public CoreTest {
 protected:
  SpeechToMp3() { rt.settings.setValue(S::LogLevel_Value, 5); }
};

TEST_F(SpeechToMp3, TheQualityIndexChoosesTheFormatAndFormatOneIsTheDefault) {
  struct Case {
    long long quality;  // -1: nothing chosen
    long rate;
  } cases[] = {{-1, 11025}, {0, 8000}, {3, 16000}};
  for (const Case& c : cases) {
    rt.settings.setValue(S::MP3Quality_ItemIndex, c.quality);
    const std::string mp3 = home.file("q" + std::to_string(c.quality) + ".mp3");
    EXPECT_FALSE(TextToMp3(rt, "Hallo wereld", "dutch", mp3).failed());
    EXPECT_EQ(DecodedRate(mp3, mp3 + ".wav"), c.rate) << c.quality;
  }
  EXPECT_NE(LogText().find("mp3 filename=" + home.file("q0.mp3")), std::string::npos);
}

TEST_F(SpeechToMp3, AFailureIsLoggedAndReturned) {
  WriteFile(home.file("blocker"), "a file where a folder should be");
  const std::string mp3 = home.file("blocker/voice.mp3");
  rt.settings.setValue(S::MP3Quality_ItemIndex, 0);
  const Outcome outcome = TextToMp3(rt, "Hallo", "DEFAULT", mp3);
  ASSERT_TRUE(outcome.failed());
  EXPECT_NE(LogText().find("TXTtoMP3 error: " + outcome.Failure), std::string::npos) << LogText();

  rt.settings.setValue(S::MP3Quality_ItemIndex, 500);
  EXPECT_TRUE(TextToMp3(rt, "Hallo", "DEFAULT", home.file("q.mp3")).failed());
  EXPECT_FALSE(std::filesystem::exists(home.file("q.mp3")));
}

TEST_F(SpeechToMp3, TheListsHoldTheMonoFormatsAndEveryVoice) {
  struct Case {
    long long stored;
    int selected;
  } cases[] = {{-1, 0}, {4, 4}, {40, 0}};
  for (const Case& c : cases) {
    rt.settings.setValue(S::MP3Quality_ItemIndex, c.stored);
    VoiceLists lists;
    ASSERT_FALSE(FillVoiceLists(rt, lists).failed());
    ASSERT_EQ(lists.Qualities.size(), 9u);
    for (const std::string& q : lists.Qualities) EXPECT_EQ(q.find("Stereo"), std::string::npos) << q;
    EXPECT_EQ(lists.Qualities[0], "8kHz 16Bit Mono");
    EXPECT_EQ(lists.SelectedQuality, c.selected) << c.stored;
    EXPECT_NE(std::find(lists.Voices.begin(), lists.Voices.end(), "Dutch"), lists.Voices.end());
  }
}

TEST_F(SpeechToMp3, SpeakingWithoutASoundDeviceReturnsWhy) {
  WriteFile(home.file("asound.conf"), "# no device\n");
  ::setenv("ALSA_CONFIG_PATH", home.file("asound.conf").c_str(), 1);
  ::setenv("PULSE_SERVER", ("unix:" + home.file("no-pulse")).c_str(), 1);
  const Outcome outcome = SpeakText(rt, "Hallo", "english");
  ::unsetenv("ALSA_CONFIG_PATH");
  ::unsetenv("PULSE_SERVER");
  ASSERT_TRUE(outcome.failed());
  EXPECT_NE(outcome.Failure.find("no sound device"), std::string::npos) << outcome.Failure;
}

}  // namespace
}  // namespace zorv::test
