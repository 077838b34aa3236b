// The speech component: the parameter mapping at its ends, the format list,
// the WAV writer, speech into WAV and MP3 files checked by outside tools
// (file, mpg123), events, and speaking aloud with and without a sound
// device.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <thread>

#include "common/process/process_runner.h"
#include "platform/tts/audio_conversion.h"
#include "platform/tts/mp3_encoder.h"
#include "platform/tts/text_to_speech.h"
#include "platform/tts/voice_choice.h"
#include "platform/tts/wav_writer.h"
#include "test_support.h"

namespace zorv::test {
namespace {

using namespace zorv::tts;

// Tests speech from the parameter arithmetic up to finished files and spoken words, reading the
// output back with its own byte readers and with outside tools. Le32 and Le16 take little-endian
// numbers from a string that must be long enough. Tests on Speech render into a folder of their
// own; those on AloudSpeech choose the sound device through the environment or put a shell script
// in place of the helper program. Word events are collected while SpeakToFile, DeliverEvents or
// WaitUntilDone runs, so a test that waits for words has to keep calling one of these.
std::uint32_t Le32(const std::string& b, std::size_t at) {
  // Each byte goes through unsigned char first, because a negative char would spread its sign over
  // the higher bytes: 0x80 must count as 128, not -128. The top byte is widened to 32 unsigned
  // bits before the shift by 24, which could overflow an int.
  return static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8 |
         static_cast<unsigned char>(b[at + 2]) << 16 | static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}
// The bytes 02 01 give 0x0102 = 258. The result is unsigned, so callers reading samples cast it to
// int16_t.
std::uint16_t Le16(const std::string& b, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}

// Runs a tool for at most 60 seconds and returns both output streams joined, so a caller need not
// know which one the tool writes to. A non-zero exit code fails the test, but the text is still
// returned. args must hold at least the program's name.
std::string RunTool(std::vector<std::string> args) {
  ProcessRequest request;
  request.Arguments = std::move(args);
  request.Timeout = std::chrono::seconds(60);
  ProcessResult r = RunProcess(request);
  EXPECT_EQ(r.ExitCode, 0) << request.Arguments[0] << ": " << r.Errors;
  return r.Output + r.Errors;
}

// A voice that is not found fails the test here by name, and the -1 is still returned to the
// caller.
int VoiceNamed(const TextToSpeech& speech, const std::string& name) {
  const int index = FindVoice(speech.Voices(), name);
  EXPECT_GE(index, 0) << name;
  return index;
}

// The expected rates lie on two straight lines that meet at 0: 80 to 175 words a minute below it
// and 175 to 450 above. So -5 gives 127.5, rounded to 128, and 4 gives 175 + 0.4 * 275 = 285.
// Pitch is a single line, 50 + 5 * pitch, so -4 gives 30.
TEST(SpeechParameters, TheRangesMapOntoEspeakAtTheirEndsAndMiddle) {
  struct Case {
    // Given as rate, volume, pitch. Values outside a range are held at its nearest end: a rate of
    // 99 acts as 10, a volume of -5 as 0.
    SpeechParameters in;
    int wpm, volume, pitch;
  } cases[] = {
      {{0, 100, 0}, 175, 100, 50},    {{-10, 0, -10}, 80, 0, 0},     {{10, 100, 10}, 450, 100, 100},
      {{-50, -5, -99}, 80, 0, 0},     {{99, 250, 99}, 450, 100, 100}, {{-5, 50, 5}, 128, 50, 75},
      {{4, 100, -4}, 285, 100, 30},
  };
  for (const Case& c : cases) {
    const EspeakParameters e = ToEspeak(c.in);
    EXPECT_EQ(e.WordsPerMinute, c.wpm) << c.in.Rate;
    EXPECT_EQ(e.Volume, c.volume) << c.in.Volume;
    EXPECT_EQ(e.Pitch, c.pitch) << c.in.Pitch;
  }
}

TEST(AudioFormats, MonoFormatsComeFirstAndTheFirstIsTheTelephoneFormat) {
  const auto& formats = AudioFormats();
  const auto firstStereo = std::find_if(formats.begin(), formats.end(),
                                        [](const AudioFormat& f) { return f.Name.find("Stereo") != std::string::npos; });
  // Not the beginning means there is at least one mono format; not the end, checked next, means
  // there is a stereo one. Without both, the loop below would prove nothing about the order.
  ASSERT_NE(firstStereo, formats.begin());
  ASSERT_NE(firstStereo, formats.end());
  for (auto f = formats.begin(); f != formats.end(); ++f) {
    // The name and the channel count are checked against the same dividing line, so a stereo
    // format among the mono ones fails, and so does a misnamed one.
    EXPECT_EQ(f->Channels, f < firstStereo ? 1 : 2) << f->Name;
    EXPECT_EQ(f->Name.find(f < firstStereo ? "Mono" : "Stereo") != std::string::npos, true) << f->Name;
  }
  // Reached through the constant, so moving the formats around without adjusting the constant
  // shows up here.
  const AudioFormat& phone = formats[kTelephoneFormatIndex];
  EXPECT_EQ(phone.SampleRate, 8000);
  EXPECT_EQ(phone.Channels, 1);
  EXPECT_EQ(phone.BitsPerSample, 16);
}

TEST(WavWriter, TheHeaderDescribesTheSamples) {
  // Holds both ends of the 16-bit range, and 258, whose two bytes differ: written in the wrong
  // order it would read back as 513.
  const std::vector<std::int16_t> samples = {0, 1, -1, 32767, -32768, 258};
  struct Case {
    int rate, channels;
  } cases[] = {{8000, 1}, {44100, 2}};
  for (const Case& c : cases) {
    const std::string wav = WavFileBytes(samples, c.rate, c.channels);
    ASSERT_EQ(wav.size(), 44u + samples.size() * 2);
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    // The RIFF size leaves out the first eight bytes, the tag and the size itself. Six samples
    // make a file of 44 + 12 = 56 bytes, so the field holds 48.
    EXPECT_EQ(Le32(wav, 4), wav.size() - 8);
    EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(Le16(wav, 20), 1);  // PCM
    EXPECT_EQ(Le16(wav, 22), c.channels);
    EXPECT_EQ(Le32(wav, 24), static_cast<std::uint32_t>(c.rate));
    // Bytes per second: rate times channels times two bytes a sample, which is 176400 for 44100 Hz
    // stereo.
    EXPECT_EQ(Le32(wav, 28), static_cast<std::uint32_t>(c.rate * c.channels * 2));
    EXPECT_EQ(Le16(wav, 32), c.channels * 2);
    EXPECT_EQ(Le16(wav, 34), 16);
    EXPECT_EQ(wav.substr(36, 4), "data");
    EXPECT_EQ(Le32(wav, 40), samples.size() * 2);
    // The fifth sample starts at byte 44 + 8 = 52; the cast restores its sign.
    EXPECT_EQ(static_cast<std::int16_t>(Le16(wav, 44 + 2 * 4)), -32768);
    EXPECT_EQ(Le16(wav, 44 + 2 * 5), 258);
  }
}

TEST(AudioConversion, ResamplingKeepsTheDurationAndStereoDoublesEachSample) {
  std::vector<std::int16_t> tone(22050);
  // A sawtooth that repeats every 50 samples and runs from -10000 to 9600, well inside the 16-bit
  // range. 22050 samples at 22050 Hz last one second.
  for (std::size_t i = 0; i < tone.size(); ++i) tone[i] = static_cast<std::int16_t>((i % 50) * 400 - 10000);
  const std::vector<std::int16_t> phone = Resample(tone, 22050, 8000);
  // One second at 8000 Hz is 8000 samples. The tolerance of 40 is 5 ms, because a resampler need
  // not return the exact count.
  EXPECT_NEAR(static_cast<double>(phone.size()), 8000.0, 40.0);
  // Equal rates must hand back the very same samples, not a filtered copy.
  EXPECT_EQ(Resample(tone, 22050, 22050), tone);
  const std::vector<std::int16_t> stereo = ToFormat(tone, 22050, {"22kHz 16Bit Stereo", 22050, 2, 16});
  ASSERT_EQ(stereo.size(), tone.size() * 2);
  // Sample n of the mono tone lands at 2n and 2n + 1, so tone[5] is found at 10 and 11.
  EXPECT_EQ(stereo[10], tone[5]);
  EXPECT_EQ(stereo[11], tone[5]);
}

class Speech : public ::testing::Test {
 protected:
  TempFolder dir;
};

TEST_F(Speech, VoicesAreEspeakVoicesFoundByAnyPartOfTheirNameInAnyCase) {
  TextToSpeech speech;
  const auto& voices = speech.Voices();
  ASSERT_GT(voices.size(), 50u);
  // rfind from position 0 can match only at the start, so a result of 0 would mean that the
  // identifier begins with "mb/". No such voice may be offered.
  for (const Voice& v : voices) EXPECT_NE(v.Identifier.rfind("mb/", 0), 0u) << v.Identifier;
  const int dutch = FindVoice(voices, "dutch");
  ASSERT_GE(dutch, 0);
  EXPECT_EQ(voices[static_cast<std::size_t>(dutch)].Name, "Dutch");
  EXPECT_EQ(voices[static_cast<std::size_t>(dutch)].Language, "nl");
  // Names saved by other installations, and no name, match nothing.
  for (const char* none : {"DEFAULT", "", "Microsoft Anna", "dutch-mbrola-1"}) EXPECT_EQ(FindVoice(voices, none), -1) << none;
  // The size is the first index past the end, the smallest one that is too large.
  EXPECT_THROW(speech.SelectVoice(static_cast<int>(voices.size())), TtsError);
  EXPECT_THROW(speech.SelectFormat(static_cast<int>(speech.Formats().size())), TtsError);
  EXPECT_THROW(speech.SelectFileType(kFileTypeCount), TtsError);
  EXPECT_THROW(speech.SelectFileType(-1), TtsError);
}

TEST_F(Speech, AWavFileInTheTelephoneFormat) {
  TextToSpeech speech;
  speech.SelectVoice(VoiceNamed(speech, "dutch"));
  speech.SelectFileType(static_cast<int>(FileType::Wav));
  speech.SelectFormat(kTelephoneFormatIndex);
  const std::string out = dir.file("hallo.wav");
  speech.SpeakToFile("Hallo wereld", out);
  const std::string wav = ReadFile(out);
  ASSERT_GT(wav.size(), 44u);
  EXPECT_EQ(Le32(wav, 24), 8000u);
  // Both header fields are checked because the length in seconds worked out below relies on 8000
  // Hz and one channel.
  EXPECT_EQ(Le16(wav, 22), 1);
  // About a second of speech: not empty, not the 22 kHz samples relabelled.
  const double seconds = (wav.size() - 44) / 2 / 8000.0;
  EXPECT_GT(seconds, 0.4);
  // Samples left at 22050 Hz would seem to last 2.76 times as long at 8000 Hz, so any speech
  // really longer than about 1.1 seconds would then break this bound.
  EXPECT_LT(seconds, 3.0);
  const std::string kind = RunTool({"file", "-b", out});
  EXPECT_NE(kind.find("WAVE audio"), std::string::npos) << kind;
  EXPECT_NE(kind.find("16 bit, mono 8000 Hz"), std::string::npos) << kind;
}

TEST_F(Speech, AnMp3FileThatADecoderReads) {
  TextToSpeech speech;
  speech.SelectVoice(VoiceNamed(speech, "dutch"));
  speech.SelectFileType(static_cast<int>(FileType::Mp3));
  for (int format : {0, 1, 9 + 7}) {
    SCOPED_TRACE(speech.Formats()[static_cast<std::size_t>(format)].Name);
    speech.SelectFormat(format);
    const std::string out = dir.file("hallo" + std::to_string(format) + ".mp3");
    speech.SpeakToFile("Hallo wereld", out);
    const std::string kind = RunTool({"file", "-b", out});
    EXPECT_NE(kind.find("MPEG ADTS, layer III"), std::string::npos) << kind;
    const std::string decoded = dir.file("decoded" + std::to_string(format) + ".wav");
    // Decoding back to WAV proves that the whole file can be read, not just its first bytes, and
    // gives a header from which the rate can be taken. A decoder error fails the test inside
    // RunTool.
    RunTool({"mpg123", "-q", "-w", decoded, out});
    const std::string wav = ReadFile(decoded);
    ASSERT_GT(wav.size(), 44u);
    EXPECT_EQ(Le32(wav, 24), static_cast<std::uint32_t>(speech.SelectedFormat().SampleRate));
    // Two bytes a sample, then channels, then rate: without the division by channels, stereo would
    // seem twice as long.
    const double seconds =
        static_cast<double>(wav.size() - 44) / 2 / speech.SelectedFormat().Channels / speech.SelectedFormat().SampleRate;
    EXPECT_GT(seconds, 0.4);
  }
}

TEST_F(Speech, RateAndVolumeChangeWhatIsRendered) {
  TextToSpeech speech;
  speech.SelectFormat(kTelephoneFormatIndex);
  // Returns the file size, which stands for duration, and the loudest sample. Rate and volume are
  // both set on every call, so no result depends on the call before it. The same file is
  // overwritten each time.
  auto render = [&](int rate, int volume) {
    speech.SetRate(rate);
    speech.SetVolume(volume);
    const std::string out = dir.file("r.wav");
    speech.SpeakToFile("The quick brown fox jumps over the lazy dog.", out);
    const std::string wav = ReadFile(out);
    int peak = 0;
    // The sample is widened to int before abs, so -32768 becomes 32768 without overflow.
    for (std::size_t i = 44; i + 1 < wav.size(); i += 2) peak = std::max(peak, std::abs(static_cast<std::int16_t>(Le16(wav, i))));
    return std::make_pair(wav.size(), peak);
  };
  // Each pair differs in one setting only: slow and fast share the volume, quiet and loud share
  // the rate.
  const auto slow = render(-10, 100), fast = render(10, 100), quiet = render(0, 10), loud = render(0, 100);
  // Rates -10 and 10 stand for 80 and 450 words a minute, a ratio of about 5.6. Asking for a
  // factor of 3 leaves room for parts that do not scale with the rate.
  EXPECT_GT(slow.first, fast.first * 3);
  EXPECT_LT(quiet.second * 4, loud.second);
}

TEST_F(Speech, EventsComeOnTheCallersThreadWithPositionsFromZero) {
  TextToSpeech speech;
  speech.SelectVoice(VoiceNamed(speech, "dutch"));
  std::vector<SpeechEvent> events;
  const auto caller = std::this_thread::get_id();
  speech.OnEvent([&](const SpeechEvent& e) {
    EXPECT_EQ(std::this_thread::get_id(), caller);
    events.push_back(e);
  });
  const std::string text = "Hallo wereld. Dat gaat goed!";
  speech.SpeakToFile(text, dir.file("e.wav"));
  // Fatal, because front and back may not be called on an empty list. Four is the least that
  // start, end, one word and one sentence need.
  ASSERT_GE(events.size(), 4u);
  EXPECT_EQ(events.front().What, SpeechEvent::Kind::Start);
  EXPECT_EQ(events.back().What, SpeechEvent::Kind::End);
  std::vector<std::string> words, sentences;
  for (const SpeechEvent& e : events) {
    // Position counts from 0 and fits substr directly: "wereld" is position 6, length 6. The text
    // is plain ASCII, so characters and bytes count the same.
    if (e.What == SpeechEvent::Kind::Word) words.push_back(text.substr(e.Position, e.Length));
    if (e.What == SpeechEvent::Kind::Sentence) sentences.push_back(text.substr(e.Position, e.Length));
  }
  EXPECT_EQ(words, (std::vector<std::string>{"Hallo", "wereld", "Dat", "gaat", "goed"}));
  // A sentence includes its closing mark, while the words above come without it.
  EXPECT_EQ(sentences, (std::vector<std::string>{"Hallo wereld.", "Dat gaat goed!"}));
}

// Speaking aloud picks its sound device from the environment; the helper
// inherits ours.
class AloudSpeech : public Speech {
 protected:
  // Call this before speaking starts, since the helper takes over the environment as it is then.
  // PULSE_SERVER names a socket that does not exist in the test's folder, so a sound server
  // running on the machine cannot play the text instead.
  void UseSoundConfiguration(const std::string& alsaConfig) {
    WriteFile(dir.file("asound.conf"), alsaConfig);
    ::setenv("ALSA_CONFIG_PATH", dir.file("asound.conf").c_str(), 1);
    ::setenv("PULSE_SERVER", ("unix:" + dir.file("no-pulse")).c_str(), 1);
  }
  // The environment belongs to the whole process, and the file it points to goes away with the
  // folder, so later tests must not inherit these settings.
  void TearDown() override {
    ::unsetenv("ALSA_CONFIG_PATH");
    ::unsetenv("PULSE_SERVER");
  }
};

TEST_F(AloudSpeech, WithoutASoundDeviceWaitingFailsWithAClearText) {
  // The configuration holds nothing but a comment, so ALSA finds no default device in it.
  UseSoundConfiguration("# no device\n");
  TextToSpeech speech;
  speech.Speak("Hallo wereld");
  try {
    // Speak itself gave no error: the helper runs on its own, and its failure reaches the caller
    // only while waiting.
    speech.WaitUntilDone();
    FAIL() << "speaking without a device succeeded";
  } catch (const TtsError& e) {
    EXPECT_NE(std::string(e.what()).find("no sound device"), std::string::npos) << e.what();
  }
}

TEST_F(AloudSpeech, WordsArriveWhileWaitingAndStopEndsTheHelper) {
  // The null device accepts sound and discards it, so the whole path runs without hardware.
  UseSoundConfiguration("pcm.!default { type null }\n");
  TextToSpeech speech;
  speech.SelectVoice(VoiceNamed(speech, "dutch"));
  std::vector<SpeechEvent> events;
  const auto caller = std::this_thread::get_id();
  speech.OnEvent([&](const SpeechEvent& e) {
    EXPECT_EQ(std::this_thread::get_id(), caller);
    events.push_back(e);
  });
  const std::string text = "Hallo wereld";
  speech.Speak(text);
  speech.WaitUntilDone();
  ASSERT_GE(events.size(), 4u);
  EXPECT_EQ(events.front().What, SpeechEvent::Kind::Start);
  EXPECT_EQ(events.back().What, SpeechEvent::Kind::End);
  std::vector<std::string> words;
  for (const SpeechEvent& e : events)
    if (e.What == SpeechEvent::Kind::Word) words.push_back(text.substr(e.Position, e.Length));
  EXPECT_EQ(words, (std::vector<std::string>{"Hallo", "wereld"}));

  // A text being spoken is stopped by the next one and by Stop.
  speech.Speak(std::string(2000, 'a') + ".");
  // Called while the long text before it is still being spoken. The new text has to replace it
  // without an error, and Stop then ends this one.
  speech.Speak("Nog een keer.");
  speech.Stop();
  EXPECT_TRUE(speech.DeliverEvents());
}

// A helper that notes its arguments and reports words as told: the first
// run reports two words and then keeps speaking until it is stopped.
TEST_F(AloudSpeech, RetuningSpeaksTheRestAnewFromTheCurrentWordWithTheNewSettings) {
  const std::string helper = dir.file("speaker");
  // Each run counts itself in the file count and writes its arguments, one a line, to args1, args2
  // and so on. A line "W 5 3" reports a word at position 5, counted from 1, with length 3; E
  // reports the end. The exec turns the shell itself into sleep, so ending the helper leaves no
  // sleeping child behind.
  WriteFile(helper, "#!/bin/sh\nd='" + dir.path() + "'\nn=$(cat \"$d/count\" 2>/dev/null || echo 0); n=$((n+1))\n"
                    "echo $n > \"$d/count\"\nprintf '%s\\n' \"$@\" > \"$d/args$n\"\n"
                    "if [ $n = 1 ]; then echo 'W 1 3'; echo 'W 5 3'; exec sleep 30; fi\n"
                    "echo 'W 1 3'; echo 'W 5 5'; echo E\n");
  // The helper is started as a program, so the script needs execute permission.
  std::filesystem::permissions(helper, std::filesystem::perms::owner_all);
  TextToSpeech speech;
  speech.SetAloudProgram(helper);
  const std::string text = "one two three four";
  std::vector<std::string> words;
  bool ended = false;
  speech.OnEvent([&](const SpeechEvent& e) {
    if (e.What == SpeechEvent::Kind::Word) words.push_back(text.substr(e.Position, e.Length));
    ended = ended || e.What == SpeechEvent::Kind::End;
  });
  speech.Speak(text);
  // Waits up to about two seconds for both words. The DeliverEvents call is needed, because the
  // words are handed to the callback from there.
  for (int i = 0; i < 200 && words.size() < 2; ++i) {
    speech.DeliverEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(words, (std::vector<std::string>{"one", "two"}));
  // Both settings are changed while the first run is speaking; they reach the helper through the
  // new run that Retune starts.
  speech.SetRate(10);
  speech.SetVolume(40);
  const auto before = std::chrono::steady_clock::now();
  speech.Retune();
  // The first run is ended, not waited for (it would speak for 30 s).
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));
  speech.WaitUntilDone();
  // "two" comes twice because the second run starts again at the word being spoken. That run gets
  // "two three four", which begins at offset 4 of the text, and reports "three" at its own
  // position 5. Counted from 0 and moved by 4 this gives offset 8, where "three" stands in the
  // whole text.
  EXPECT_EQ(words, (std::vector<std::string>{"one", "two", "two", "three"}));
  EXPECT_TRUE(ended);
  const std::string second = ReadFile(dir.file("args2"));
  // Rate 10 arrives as 450 words a minute, and volume 40 is passed on as it is.
  EXPECT_NE(second.find("--rate\n450\n--volume\n40\n"), std::string::npos) << second;
  // The remaining text follows "--" as one argument, so even a text beginning with a dash is not
  // taken for an option.
  EXPECT_NE(second.find("--\ntwo three four\n"), std::string::npos) << second;
  // Retuning once the text has been spoken starts nothing again.
  speech.Retune();
  // A third run would have written args3.
  EXPECT_FALSE(std::filesystem::exists(dir.file("args3")));
}

TEST_F(AloudSpeech, RetuningTheHelperOnTheNullDeviceGoesOnToTheEnd) {
  UseSoundConfiguration("pcm.!default { type null }\n");
  TextToSpeech speech;
  std::string text;
  // Makes the text long enough that plenty is left to speak when the first word arrives and the
  // rate is changed.
  for (int i = 0; i < 40; ++i) text += "The quick brown fox. ";
  text += "The end.";
  std::vector<SpeechEvent> words;
  bool ended = false;
  speech.OnEvent([&](const SpeechEvent& e) {
    if (e.What == SpeechEvent::Kind::Word) words.push_back(e);
    ended = ended || e.What == SpeechEvent::Kind::End;
  });
  speech.Speak(text);
  // Waits at most about five seconds, and goes on as soon as one word has come.
  for (int i = 0; i < 1000 && words.empty(); ++i) {
    speech.DeliverEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_FALSE(words.empty());
  speech.SetRate(10);
  speech.Retune();
  speech.WaitUntilDone();
  EXPECT_TRUE(ended);
  // Every word reported lies in the text, and the last word is the text's last.
  for (const SpeechEvent& e : words) EXPECT_LE(e.Position + e.Length, static_cast<int>(text.size()));
  // Reaching the last word at its right place shows that positions reported after the restart
  // still count from the start of the whole text.
  EXPECT_EQ(text.substr(words.back().Position, 3), "end");
}

TEST_F(AloudSpeech, AMissingHelperIsNamed) {
  TextToSpeech speech;
  speech.SetAloudProgram(dir.file("nothing-here"));
  try {
    // Unlike a missing sound device, a program that cannot be started is reported by Speak itself,
    // with its path in the message.
    speech.Speak("Hallo");
    FAIL();
  } catch (const TtsError& e) {
    EXPECT_NE(std::string(e.what()).find("nothing-here"), std::string::npos) << e.what();
  }
}

TEST_F(Speech, EveryFileTypeOfTheSpeechSheetHasItsKind) {
  TextToSpeech speech;
  speech.SelectFormat(kTelephoneFormatIndex);
  struct Case {
    FileType Type;
    const char* Extension;
    const char* Kind;  // what file(1) says; empty for a headerless one
  };
  const Case cases[] = {
      {FileType::Wav, "wav", "WAVE audio"},    {FileType::Mp3, "mp3", "MPEG ADTS, layer III"},
      {FileType::Ogg, "ogg", "Ogg data, Vorbis audio"}, {FileType::Au, "au", "Sun/NeXT audio data"},
      {FileType::Aiff, "aiff", "AIFF audio"},  {FileType::Wma, "wma", "Microsoft ASF"},
      {FileType::Vox, "vox", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Extension);
    // WMA is made with ffmpeg, which may not be installed; only this type is then passed over, and
    // the others are still checked.
    if (c.Type == FileType::Wma && !ProgramExists("ffmpeg")) continue;
    speech.SelectFileType(static_cast<int>(c.Type));
    const std::string out = dir.file(std::string("spoken.") + c.Extension);
    speech.SpeakToFile("Hallo wereld", out);
    const std::string bytes = ReadFile(out);
    // Large enough to rule out a file that holds little more than a header.
    ASSERT_GT(bytes.size(), 1000u);
    if (*c.Kind) {
      const std::string kind = RunTool({"file", "-b", out});
      EXPECT_NE(kind.find(c.Kind), std::string::npos) << kind;
    } else {
      // Dialogic ADPCM: four bits a sample, no header.
      const double seconds = static_cast<double>(bytes.size()) * 2 / 8000.0;
      // Four bits a sample means two samples a byte, so one second at 8000 Hz takes 4000 bytes.
      EXPECT_GT(seconds, 0.4);
      EXPECT_LT(seconds, 3.0);
    }
  }
  // Makes sure that the loop below has files to look at and does not pass on an empty folder.
  EXPECT_TRUE(std::filesystem::directory_iterator(dir.path()) != std::filesystem::directory_iterator());
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    // Looks for names with a further extension after .wav, as an intermediate file would have. The
    // finished spoken.wav has no dot after wav and passes.
    EXPECT_EQ(entry.path().string().find(".wav.") , std::string::npos) << "left behind: " << entry.path();
  }
}

TEST_F(Speech, AWmaEncoderThatIsMissingFailsOrHangsIsReported) {
  TextToSpeech speech;
  speech.SelectFileType(static_cast<int>(FileType::Wma));
  const std::string hanging = dir.file("slow-encoder");
  // exec puts sleep in the shell's place, so the process that is stopped at the time limit is the
  // one that hangs.
  WriteFile(hanging, "#!/bin/sh\nexec sleep 30\n");
  std::filesystem::permissions(hanging, std::filesystem::perms::owner_all);
  const std::string failing = dir.file("bad-encoder");
  WriteFile(failing, "#!/bin/sh\necho 'Unknown encoder wmav2' >&2\nexit 1\n");
  std::filesystem::permissions(failing, std::filesystem::perms::owner_all);
  struct Case {
    std::string Program;
    const char* Reason;
  } cases[] = {{dir.file("no-such-ffmpeg"), "not installed"},
               {failing, "Unknown encoder wmav2"},
               {hanging, "did not finish"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Program);
    // The limit of 500 ms keeps the hanging case short; its script would otherwise sleep for 30
    // seconds.
    speech.SetWmaEncoder({c.Program, std::chrono::milliseconds(500)});
    try {
      speech.SpeakToFile("Hallo", dir.file("x.wma"));
      // ADD_FAILURE does not leave the test, so the remaining cases still run.
      ADD_FAILURE() << "no error";
    } catch (const TtsError& e) {
      // For the failing encoder the reason is the text it wrote to its error stream, so the user
      // sees the tool's own explanation.
      EXPECT_NE(std::string(e.what()).find(c.Reason), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace zorv::test
