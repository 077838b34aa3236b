// ScrivaneZORVVoice in a private network with real peers: kamailio as its
// registrar and proxy on 127.0.0.2, SIPp callees and callers on 127.0.0.4,
// baresip as a registered callee on 127.0.0.1:5062. The program's log (standard
// error) is read when it has been stopped.
#include <gtest/gtest.h>
#include <signal.h>

#include <cmath>
#include <filesystem>
#include <thread>
#include <regex>
#include <string>
#include <vector>

#include "common/handover/voice_job_file.h"
#include "private_network.h"
#include "test_support.h"
#include "voice/media/message_speech.h"
#include "voice/sip/sip_engine.h"

namespace zorv::voice {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_network::StartPeer;

const std::string kPeers = std::string(ZORV_SOURCE_DIR) + "/tests/peers/";

std::string Replaced(std::string text, const std::string& mark, const std::string& value) {
  for (std::size_t at; (at = text.find(mark)) != std::string::npos;) text.replace(at, mark.size(), value);
  return text;
}

// The texts of the program's log lines (after the date and time), in order.
std::vector<std::string> LogLines(const std::string& errors) {
  std::vector<std::string> lines;
  static const std::regex dated(R"(^\S+ \d\d:\d\d:\d\d (.*)$)");
  std::size_t start = 0;
  while (start < errors.size()) {
    std::size_t end = errors.find('\n', start);
    if (end == std::string::npos) end = errors.size();
    const std::string line = errors.substr(start, end - start);
    std::smatch m;
    if (std::regex_match(line, m, dated)) lines.push_back(m[1]);
    start = end + 1;
  }
  return lines;
}

int IndexOf(const std::vector<std::string>& lines, const std::string& text) {
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i] == text) return static_cast<int>(i);
  return -1;
}

int IndexOfPrefix(const std::vector<std::string>& lines, const std::string& prefix) {
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i].rfind(prefix, 0) == 0) return static_cast<int>(i);
  return -1;
}

int CountOf(const std::vector<std::string>& lines, const std::string& prefix) {
  int n = 0;
  for (const std::string& l : lines) n += l.rfind(prefix, 0) == 0;
  return n;
}

struct Recording {
  int Rate = 0;
  std::vector<std::int16_t> Samples;  // the first channel
};

// A 16-bit PCM WAV file; no samples when it is not one.
Recording ReadRecording(const std::string& path) {
  const std::string bytes = test::ReadFile(path);
  Recording r;
  auto u16 = [&](std::size_t at) { return static_cast<unsigned>(static_cast<unsigned char>(bytes[at]) |
                                                                 static_cast<unsigned char>(bytes[at + 1]) << 8); };
  auto u32 = [&](std::size_t at) { return u16(at) | u16(at + 2) << 16; };
  if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0) return r;
  int channels = 1, bits = 0;
  for (std::size_t at = 12; at + 8 <= bytes.size();) {
    const std::string id = bytes.substr(at, 4);
    const std::size_t size = u32(at + 4);
    if (id == "fmt ") {
      channels = static_cast<int>(u16(at + 10));
      r.Rate = static_cast<int>(u32(at + 12));
      bits = static_cast<int>(u16(at + 22));
    } else if (id == "data" && bits == 16 && channels > 0) {
      const std::size_t end = std::min(bytes.size(), at + 8 + size);
      for (std::size_t i = at + 8; i + 2 * channels <= end; i += 2 * static_cast<std::size_t>(channels))
        r.Samples.push_back(static_cast<std::int16_t>(u16(i)));
    }
    at += 8 + size + (size & 1);
  }
  return r;
}

// The seconds from the first to the last 20 ms frame whose RMS is above
// `threshold`, and the RMS over that span.
struct Voiced {
  double Seconds = 0;
  double Rms = 0;
};
Voiced VoicedSpan(const Recording& r, double threshold) {
  Voiced v;
  if (r.Rate <= 0) return v;
  const std::size_t frame = static_cast<std::size_t>(r.Rate) / 50;
  long first = -1, last = -1;
  for (std::size_t f = 0; (f + 1) * frame <= r.Samples.size(); ++f) {
    double sum = 0;
    for (std::size_t i = f * frame; i < (f + 1) * frame; ++i) sum += double(r.Samples[i]) * r.Samples[i];
    if (std::sqrt(sum / double(frame)) > threshold) {
      if (first < 0) first = static_cast<long>(f);
      last = static_cast<long>(f);
    }
  }
  if (first < 0) return v;
  double sum = 0;
  const std::size_t from = static_cast<std::size_t>(first) * frame, to = static_cast<std::size_t>(last + 1) * frame;
  for (std::size_t i = from; i < to; ++i) sum += double(r.Samples[i]) * r.Samples[i];
  v.Seconds = double(last + 1 - first) / 50.0;
  v.Rms = std::sqrt(sum / double(to - from));
  return v;
}

class VoiceProgramCallsTest : public testing::Test {
 protected:
  void SetUp() override {
    const std::string failure = testing_network::EnterPrivateNetwork();
    if (!failure.empty()) GTEST_SKIP() << "no private network (" << failure << ")";
    kamailio_ = StartPeer({"kamailio", "-f", kPeers + "kamailio/kamailio.cfg", "-DD", "-E", "-Y", folder_.path(), "-w",
                           folder_.path()},
                          "127.0.0.2", 5060);
  }

  // The program's settings: registered as 100 at the proxy, numbers dialled
  // as they stand.
  void WriteSettings(const std::string& extra = "") {
    test::WriteFile(home("zorvdata/ZORVVoice.ini"),
                    "[TForm1]\r\nServerEdit_Text=127.0.0.2\r\nUserEdit_Text=100\r\nPasswordEdit_Text=\r\n"
                    "ConvertPlusVoice_Checked=False\r\nLocalPort_Value=5075\r\n" +
                        extra);
  }
  std::string Job(const std::string& name, const std::string& number, const std::string& text = "Your parcel is ready") {
    const std::string path = home("zorvvoice/" + name);
    EXPECT_TRUE(WriteVoiceJobFile(path, {number, "en", text}));
    return path;
  }
  std::string home(const std::string& name) const { return folder_.file("home/" + name); }
  // The job makes way for its spoken WAV, which goes with the call: the
  // folder is empty again only once the call is over.
  bool OnlyTheSpokenWav() const {
    int wavs = 0, others = 0;
    for (const auto& entry : fs::directory_iterator(home("zorvvoice")))
      ++(entry.path().extension() == ".wav" ? wavs : others);
    return wavs == 1 && others == 0;
  }
  bool CallCameAndWent(std::chrono::seconds within) const {
    using namespace std::chrono_literals;
    return test::WaitUntil([&] { return OnlyTheSpokenWav(); }, 10s) &&
           test::WaitUntil([&] { return fs::is_empty(home("zorvvoice")); }, within);
  }

  ChildProcess StartProgram() {
    ProcessRequest request;
    request.Arguments = {test::BinPath("ScrivaneZORVVoice"), "--headless"};
    request.Environment = {"SCRIVANEZORV_HOME=" + folder_.file("home")};
    request.Timeout = 60s;
    std::string error;
    ChildProcess program = ChildProcess::Start(request, error);
    EXPECT_TRUE(program.started()) << error;
    return program;
  }
  // Ends the program as its service manager would; its log lines.
  std::vector<std::string> StopProgram(ChildProcess& program) {
    ::kill(program.pid(), SIGTERM);
    const ProcessResult result = program.Wait();
    EXPECT_EQ(result.ExitCode, 0) << result.Errors;
    errors_ = result.Errors;
    return LogLines(result.Errors);
  }

  ChildProcess StartSipp(const std::string& scenario, std::vector<std::string> arguments) {
    test::WriteFile(folder_.file("scenario.xml"), scenario);
    std::vector<std::string> all{"sipp", "-sf", folder_.file("scenario.xml"), "-i", "127.0.0.4", "-nostdin",
                                 "-timeout", "40", "-timeout_error", "-trace_msg", "-message_file",
                                 folder_.file("sipp.log")};
    all.insert(all.end(), arguments.begin(), arguments.end());
    ProcessRequest request;
    request.Arguments = all;
    request.Timeout = 60s;
    std::string error;
    ChildProcess sipp = ChildProcess::Start(request, error);
    EXPECT_TRUE(sipp.started()) << error;
    return sipp;
  }

  // baresip registered as 201, sending `source`, recording into "recordings";
  // `accountParameters` are added to its account line.
  ChildProcess StartBaresip(const std::string& source, const std::string& accountParameters = "") {
    const std::string config = folder_.file("baresip");
    fs::create_directories(config);
    fs::create_directories(folder_.file("recordings"));
    test::WriteFile(config + "/config", Replaced(Replaced(test::ReadFile(kPeers + "baresip/config"), "@SOURCE@", source),
                                                 "@RECORDINGS@", folder_.file("recordings")));
    std::string account = test::ReadFile(kPeers + "baresip/accounts");
    while (!account.empty() && account.back() == '\n') account.pop_back();
    test::WriteFile(config + "/accounts", account + accountParameters + "\n");
    ChildProcess baresip = StartPeer({"baresip", "-f", config}, "127.0.0.1", 5062);
    std::this_thread::sleep_for(500ms);  // its REGISTER reaches the proxy
    return baresip;
  }
  // What baresip heard: its recording of the decoded audio.
  Recording Heard() const {
    for (const auto& entry : fs::directory_iterator(folder_.file("recordings")))
      if (entry.path().string().find("-dec.wav") != std::string::npos) return ReadRecording(entry.path());
    return {};
  }

  // A silent source for baresip, long enough for any call here.
  std::string SilentSource() {
    const std::string path = folder_.file("silence.wav");
    ProcessRequest silence;
    silence.Arguments = {"sox", "-n", "-r", "8000", "-c", "1", "-b", "16", path, "trim", "0", "60"};
    EXPECT_EQ(RunProcess(silence).ExitCode, 0);
    return path;
  }

  test::TempFolder folder_;
  ChildProcess kamailio_;
  std::string errors_;
};

TEST_F(VoiceProgramCallsTest, ThreeLinesAtMostAndJobsInNameOrder) {
  WriteSettings("MaxNoOfLines_Text=3\r\nSilenceTimeout_Position=10000\r\n");
  Job("5-ScrivaneZORVThread01000004.txt", "205");
  Job("1-ScrivaneZORVThread01000001.txt", "202");
  Job("3-ScrivaneZORVThread01000003.txt", "204");
  Job("2-ScrivaneZORVThread01000002.txt", "203");
  // Each callee hangs up 4.5 s after it answered: three calls are dialled
  // a second and a half apart before the first ends.
  ChildProcess sipp = StartSipp(Replaced(test::ReadFile(kPeers + "sipp/held_callee.xml"), "@HOLD@", "4500"),
                                {"-p", "5060", "-m", "4"});
  ASSERT_TRUE(test::WaitUntil([] { return testing_network::UdpPortBound("127.0.0.4", 5060); }, 10s));
  ChildProcess program = StartProgram();
  const ProcessResult callees = sipp.Wait();
  EXPECT_EQ(callees.ExitCode, 0) << callees.Output << test::ReadFile(folder_.file("sipp.log"));
  EXPECT_TRUE(test::WaitUntil([&] { return fs::is_empty(home("zorvvoice")); }, 5s));
  const std::vector<std::string> log = StopProgram(program);

  const int first = IndexOf(log, "Dialing 202 at line 1");
  const int second = IndexOf(log, "Dialing 203 at line 2");
  const int third = IndexOf(log, "Dialing 204 at line 3");
  const int fourth = IndexOfPrefix(log, "Dialing 205 at line ");
  const int firstEnd = IndexOfPrefix(log, "BYE on line ");
  ASSERT_GE(first, 0) << errors_;
  EXPECT_LT(first, second) << errors_;
  EXPECT_LT(second, third) << errors_;
  // The fourth job waited until a call had ended, and took the freed line.
  EXPECT_LT(firstEnd, fourth) << errors_;
  EXPECT_LT(third, firstEnd) << errors_;
  EXPECT_EQ(CountOf(log, "BYE on line "), 4) << errors_;
}

TEST_F(VoiceProgramCallsTest, WithoutARegistrationTheJobStays) {
  // Registered at an address where nobody answers.
  test::WriteFile(home("zorvdata/ZORVVoice.ini"), "[TForm1]\r\nServerEdit_Text=127.0.0.9\r\nUserEdit_Text=100\r\n");
  const std::string job = Job("1-ScrivaneZORVThread01000001.txt", "202");
  ChildProcess program = StartProgram();
  std::this_thread::sleep_for(3500ms);  // three polls would have taken the job
  EXPECT_TRUE(fs::exists(job));
  const std::vector<std::string> log = StopProgram(program);
  EXPECT_EQ(CountOf(log, "Dialing"), 0) << errors_;
  EXPECT_EQ(CountOf(log, "REGISTRATION OK"), 0) << errors_;
}

TEST_F(VoiceProgramCallsTest, ANinthCallerIsBusy) {
  WriteSettings();
  ChildProcess program = StartProgram();
  // Registered once kamailio knows the contact.
  ASSERT_TRUE(test::WaitUntil([&] { return testing_network::UdpPortBound("0.0.0.0", 5075); }, 10s));
  std::this_thread::sleep_for(500ms);  // its REGISTER reaches the proxy
  ChildProcess sipp = StartSipp(Replaced(test::ReadFile(kPeers + "sipp/ringing_caller.xml"), "@RING@", "1500"),
                                {"127.0.0.2:5060", "-p", "5070", "-s", "100", "-m", "9", "-l", "9", "-r", "20"});
  const ProcessResult callers = sipp.Wait();
  EXPECT_EQ(callers.ExitCode, 0) << callers.Output << test::ReadFile(folder_.file("sipp.log"));
  const std::vector<std::string> log = StopProgram(program);
  EXPECT_EQ(CountOf(log, "BUSY on line -1 (maximum lines occupied)"), 1) << errors_;
  for (int line = 1; line <= 8; ++line)
    EXPECT_EQ(CountOf(log, "INVITE on line " + std::to_string(line)), 1) << line << errors_;
  const std::string messages = test::ReadFile(folder_.file("sipp.log"));
  EXPECT_NE(messages.find("SIP/2.0 486 Busy"), std::string::npos) << messages << errors_;
}

TEST_F(VoiceProgramCallsTest, TheMessageIsSpokenToACalleeThatStaysSilentAndTheCallEnds) {
  const std::string message = "Good morning. Your order number four two has been shipped today. Thank you.";
  // The message as the program speaks it, for its length.
  std::unique_ptr<MessageSpeech> speech = CreateEspeakMessageSpeech();
  speech->SpeakToWav({message, -1, 100, 0, 0}, folder_.file("reference.wav"));
  const Voiced reference = VoicedSpan(ReadRecording(folder_.file("reference.wav")), 200);
  ASSERT_GT(reference.Seconds, 2.0);

  ChildProcess baresip = StartBaresip(SilentSource());
  WriteSettings("SilenceTimeout_Position=1000\r\n");
  Job("1-ScrivaneZORVThread01000001.txt", "201", message);
  ChildProcess program = StartProgram();
  EXPECT_TRUE(CallCameAndWent(30s));
  const std::vector<std::string> log = StopProgram(program);
  baresip.Stop();

  const int speaking = IndexOf(log, "Speaking on line 1");
  const int stopped = IndexOf(log, "WAVE STOPPED  on line 1");
  const int bye = IndexOf(log, "BYE on line 1");
  ASSERT_GE(speaking, 0) << errors_;
  EXPECT_LT(speaking, stopped) << errors_;
  EXPECT_LT(stopped, bye) << errors_;
  EXPECT_EQ(CountOf(log, "DTMF:"), 0) << errors_;

  const Voiced heard = VoicedSpan(Heard(), 200);
  EXPECT_GT(heard.Rms, 1000) << "silence, not speech";
  EXPECT_GT(heard.Seconds, reference.Seconds * 0.8);
  EXPECT_LT(heard.Seconds, reference.Seconds * 1.25);
}

TEST_F(VoiceProgramCallsTest, TheKeyOneStartsTheMessageAndStartsItOver) {
  WriteSettings("SilenceTimeout_Position=10000\r\n");
  Job("1-ScrivaneZORVThread01000001.txt", "202",
      "This message is long enough to be started over by a second key press before it has ended.");
  ChildProcess sipp = StartSipp(Replaced(test::ReadFile(kPeers + "sipp/key_callee.xml"), "@AGAIN@", "2500"),
                                {"-p", "5060", "-m", "1", "-mi", "127.0.0.4", "-mp", "6000"});
  ASSERT_TRUE(test::WaitUntil([] { return testing_network::UdpPortBound("127.0.0.4", 5060); }, 10s));
  ChildProcess program = StartProgram();
  const ProcessResult callee = sipp.Wait();
  EXPECT_EQ(callee.ExitCode, 0) << callee.Output << test::ReadFile(folder_.file("sipp.log"));
  EXPECT_TRUE(test::WaitUntil([&] { return fs::is_empty(home("zorvvoice")); }, 5s));
  const std::vector<std::string> log = StopProgram(program);

  const int speaking = IndexOf(log, "Speaking on line 1");
  const int firstKey = IndexOfPrefix(log, "DTMF:1 on line 1 ID:");
  ASSERT_GE(firstKey, 0) << errors_;
  EXPECT_TRUE(std::regex_match(log[static_cast<std::size_t>(firstKey)], std::regex("DTMF:1 on line 1 ID:[0-9]+")))
      << log[static_cast<std::size_t>(firstKey)];
  // The message starts before the key is logged, and the second key is
  // logged too (it starts the message over).
  EXPECT_LT(speaking, firstKey) << errors_;
  EXPECT_EQ(CountOf(log, "DTMF:1 on line 1 ID:"), 2) << errors_;
  EXPECT_LT(IndexOfPrefix(log, "WAVE STOPPED  on line 1"), IndexOf(log, "BYE on line 1")) << errors_;
}

// How often `part` occurs in `text`.
int CountContaining(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t at = 0; (at = text.find(part, at)) != std::string::npos; at += part.size()) ++n;
  return n;
}

TEST_F(VoiceProgramCallsTest, QueuedKeysReachTheCalleeAsTwoTelephoneEvents) {
  ChildProcess baresip = StartBaresip(SilentSource());
  SipEngineOptions options;
  options.LocalPort = test::FreeUdpPort();
  SipEngine engine(options);
  engine.SetActive(true);
  auto call = engine.MakeCall(engine.AddAccount("127.0.0.2", "100", "", "", ""), "201");
  ASSERT_TRUE(test::WaitUntil([&] { return call->State() == kConnected; }, 10s));
  engine.SendRfc2833Dtmf(call, "1#");
  // baresip logs each telephone event it receives at its start and its end.
  std::string heard;
  EXPECT_TRUE(test::WaitUntil(
      [&] {
        heard += baresip.ReadAvailableOutput(100ms);
        return heard.find("received event: '#' (end=1)") != std::string::npos;
      },
      10s))
      << heard;
  engine.EndCall(call);
  // Anything sent after the two keys is logged before the call's end: its
  // session closes (the end of our RTP) or the call is reported terminated,
  // whichever baresip logs first.
  EXPECT_TRUE(test::WaitUntil(
      [&] {
        heard += baresip.ReadAvailableOutput(100ms);
        return heard.find("session closed") != std::string::npos || heard.find("terminated") != std::string::npos;
      },
      10s))
      << heard;
  EXPECT_EQ(CountContaining(heard, "received event: "), 4) << heard;
  EXPECT_EQ(CountContaining(heard, "received event: '1' (end=1)"), 1) << heard;
  EXPECT_EQ(CountContaining(heard, "received event: '#' (end=1)"), 1) << heard;
}

TEST_F(VoiceProgramCallsTest, AKeyToneFromTheCalleeIsDetectedOnce) {
  // The key "5" as a tone pair, a little after the call is answered.
  const std::string tone = folder_.file("key5.wav");
  ProcessRequest sox;
  sox.Arguments = {"sox", "-n", "-r", "8000", "-c", "1", "-b", "16", tone, "synth", "0.3", "sine", "770",
                   "sine", "mix", "1336", "pad", "0.5", "10"};
  ASSERT_EQ(RunProcess(sox).ExitCode, 0);
  ChildProcess baresip = StartBaresip(tone);
  // No silence is reported before the tone (a key then would be dropped
  // while the message waits to start); the key starts the message.
  WriteSettings("SilenceTimeout_Position=10000\r\n");
  Job("1-ScrivaneZORVThread01000001.txt", "201", "Your parcel is ready.");
  ChildProcess program = StartProgram();
  EXPECT_TRUE(CallCameAndWent(20s));
  const std::vector<std::string> log = StopProgram(program);
  baresip.Stop();
  EXPECT_EQ(CountOf(log, "DTMF:5 on line 1 ID:"), 1) << errors_;
  EXPECT_EQ(CountOf(log, "DTMF:"), 1) << errors_;
  EXPECT_LT(IndexOf(log, "Speaking on line 1"), IndexOfPrefix(log, "DTMF:5 on line 1 ID:")) << errors_;
}

// Each codec the program offers carries the message as speech when the callee
// accepts only that one.
struct CodecCase {
  const char* Name;        // as baresip names it
  const char* PayloadType;  // in the answer's media line
};
void PrintTo(const CodecCase& c, std::ostream* out) { *out << c.Name; }
class VoiceProgramCodecTest : public VoiceProgramCallsTest, public testing::WithParamInterface<CodecCase> {};

TEST_P(VoiceProgramCodecTest, TheMessageReachesTheCalleeAsSpeech) {
  ChildProcess baresip = StartBaresip(SilentSource(), std::string(";audio_codecs=") + GetParam().Name);
  WriteSettings("SilenceTimeout_Position=500\r\n");
  Job("1-ScrivaneZORVThread01000001.txt", "201", "Your parcel is ready.");
  ChildProcess program = StartProgram();
  EXPECT_TRUE(CallCameAndWent(20s));
  const std::vector<std::string> log = StopProgram(program);
  baresip.Stop();
  EXPECT_GE(IndexOf(log, "BYE on line 1"), 0) << errors_;
  // The callee's answer (logged with the call's messages) holds that codec alone.
  EXPECT_TRUE(std::regex_search(errors_, std::regex(std::string("\nm=audio [0-9]+ RTP/AVP ") + GetParam().PayloadType +
                                                    " 101\r?\n")))
      << errors_;

  const Voiced heard = VoicedSpan(Heard(), 200);
  EXPECT_GT(heard.Rms, 1000) << "silence, not speech" << errors_;
  EXPECT_GT(heard.Seconds, 0.5) << errors_;
}

INSTANTIATE_TEST_SUITE_P(Codecs, VoiceProgramCodecTest, testing::Values(CodecCase{"PCMU", "0"}, CodecCase{"PCMA", "8"}, CodecCase{"GSM", "3"}),
                         [](const testing::TestParamInfo<CodecCase>& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace zorv::voice
