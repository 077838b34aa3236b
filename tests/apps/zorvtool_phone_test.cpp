// zorvtool's SMS, voice and speech commands, as an administrator runs them:
// a real gateway on loopback, the voice job folder, and sound files checked
// by file and mpg123.
#include <gtest/gtest.h>

#include <filesystem>

#include "peers/file_server_peers.h"
#include "zorvtool_fixture.h"

namespace zorv {
namespace {

namespace fs = std::filesystem;

// Programs the checks run beside zorvtool.
std::string OutputOf(std::vector<std::string> args) {
  ProcessRequest request;
  request.Arguments = std::move(args);
  const ProcessResult r = RunProcess(request);
  EXPECT_EQ(r.ExitCode, 0) << request.Arguments[0] << ": " << r.Errors;
  return r.Output;
}

using ZorvtoolPhone = test::ZorvtoolRun;

TEST_F(ZorvtoolPhone, SmsShowsTheMaskedUrlAndTheGatewaysAnswer) {
  test::SmsGatewayPeer gateway(home.path());
  ASSERT_EQ(gateway.failure(), "");
  Set({"SMShttp.Text", "http://127.0.0.1:" + std::to_string(gateway.port()) +
                           "/send?to=%smsnumber%&text=%smstext%&pw=s3cret"});
  Set({"SMSStatusOK.Text", "OK"});
  Set({"ConvertPlusSMS.Checked", "1"});
  Set({"SMSCountryCode.Text", "31"});
  gateway.Reply("OK 1 sent");
  const ProcessResult sent = Tool({"sms", "0612345678", "Hello & co"});
  ASSERT_EQ(sent.ExitCode, 0) << sent.Errors;
  EXPECT_EQ(sent.Output, "http://127.0.0.1:" + std::to_string(gateway.port()) +
                             "/send?to=0031612345678&text=Hello+%26+co&pw=****\nOK\n");
  EXPECT_NE(gateway.Log().find("GET /send?to=0031612345678&text=Hello+%26+co&pw=s3cret "), std::string::npos);

  gateway.Reply("  no credit left \r\n");
  const ProcessResult refused = Tool({"sms", "0612345678", "Hello"});
  EXPECT_EQ(refused.ExitCode, 1);
  EXPECT_EQ(refused.Errors, "no credit left\n");
}

TEST_F(ZorvtoolPhone, VoiceWritesTheJobFileWithThePriorityDigit) {
  fs::create_directories(home.file("zorvvoice"));
  const ProcessResult first = Tool({"voice", "0612345678", "Hallo wereld", "--port", "ZORVThread05"});
  ASSERT_EQ(first.ExitCode, 0) << first.Errors;
  const std::string file = home.file("zorvvoice/3-ZORVThread05000001.txt");
  EXPECT_EQ(first.Output, file + "\n");
  EXPECT_EQ(test::ReadFile(file), "0612345678\r\nDEFAULT\r\nHallo wereld\r\n");

  Set({"VoicePriority.ItemIndex", "0", "--form", "01", "--lang", "EN"});
  Set({"VoiceLanguageBox.Text", "dutch", "--form", "01", "--lang", "EN"});
  const ProcessResult highest = Tool({"voice", "0612345678", "Hallo", "--port", "ZORVThread05", "--lang", "EN"});
  ASSERT_EQ(highest.ExitCode, 0) << highest.Errors;
  EXPECT_EQ(test::ReadFile(home.file("zorvvoice/1-ZORVThread05000001.txt")), "0612345678\r\ndutch\r\nHallo\r\n");
}

TEST_F(ZorvtoolPhone, TtsSpeaksIntoMp3AndWavAndListsVoicesAndFormats) {
  const std::string mp3 = home.file("a.mp3");
  const ProcessResult spoken = Tool({"tts", "Hallo wereld", "dutch", mp3});
  ASSERT_EQ(spoken.ExitCode, 0) << spoken.Errors;
  EXPECT_NE(OutputOf({"file", "-b", mp3}).find("MPEG ADTS, layer III"), std::string::npos);
  OutputOf({"mpg123", "-q", "-w", home.file("decoded.wav"), mp3});
  EXPECT_GT(fs::file_size(home.file("decoded.wav")), 8000u);

  const std::string wav = home.file("a.wav");
  ASSERT_EQ(Tool({"tts", "Hallo wereld", "dutch", wav}).ExitCode, 0);
  EXPECT_NE(OutputOf({"file", "-b", wav}).find("16 bit, mono 8000 Hz"), std::string::npos);
  const std::string stereo = home.file("b.wav");
  ASSERT_EQ(Tool({"tts", "Hallo", "english", stereo, "--format", "16"}).ExitCode, 0);
  EXPECT_NE(OutputOf({"file", "-b", stereo}).find("stereo 44100 Hz"), std::string::npos);

  const ProcessResult voices = Tool({"tts", "--voices"});
  EXPECT_NE(voices.Output.find("\tDutch\tnl\n"), std::string::npos);
  EXPECT_EQ(voices.Output.find("mbrola"), std::string::npos);
  const ProcessResult formats = Tool({"tts", "--formats"});
  EXPECT_EQ(formats.Output.substr(0, 18), "0\t8kHz 16Bit Mono\n");
  const ProcessResult bad = Tool({"tts", "x", "dutch", home.file("c.wav"), "--format", "99"});
  EXPECT_EQ(bad.ExitCode, 1);
  EXPECT_NE(bad.Errors.find("tts: There is no audio format 99"), std::string::npos) << bad.Errors;
}

}  // namespace
}  // namespace zorv
