// The voice program's window driven by scripts, as a user works it: the
// start modes and the engine lock, Save, speech saved to files, the SMS
// test against a gateway on loopback, and a call through real SIP peers.
#include <signal.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <thread>

#include "common/handover/voice_job_file.h"
#include "peers/file_server_peers.h"
#include "voice/gui/voice_script_run.h"
#include "voice/private_network.h"

namespace zorv::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(VoiceWindow, ShowsItsTitleSavesOnAnEditOnlyAndMasksSecrets) {
  VoiceHome home;
  WriteFile(home.File("zorvdata/ZORVVoice.ini"),
            "[TForm1]\r\nPasswordEdit_Text=Clear-Pw-7\r\nLaterVersion_Text=kept\r\n"
            "ConnectionString_Text=Provider=SQLOLEDB.1;Password=Db-Pw-3;Initial Catalog=Sales\r\n[Other]\r\nX=1\r\n");
  const ProcessResult run = RunProcess(home.Request({
      "dump Form1.windowTitle",
      "dump SaveInstallation.enabled",
      "dump PasswordEdit",
      "dump ConnectionString",
      "set ServerEdit sip.example.com",
      "dump SaveInstallation.enabled",
      "click SaveInstallation",
      "dump SaveInstallation.enabled",
      "quit",
  }));
  EXPECT_EQ(run.ExitCode, 0) << run.Output << run.Errors;
  EXPECT_EQ(run.Output,
            "Form1.windowTitle=Scrivane ZORV SIP/Voice extension\n"
            "SaveInstallation.enabled=false\n"
            "PasswordEdit=***\n"
            "ConnectionString=Provider=SQLOLEDB.1;Password=***;Initial Catalog=Sales\n"
            "SaveInstallation.enabled=true\n"
            "SaveInstallation.enabled=false\n");
  const std::string saved = ReadFile(home.File("zorvdata/ZORVVoice.ini"));
  EXPECT_NE(saved.find("ServerEdit_Text=sip.example.com\r\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("LaterVersion_Text=kept\r\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("[Other]\r\nX=1\r\n"), std::string::npos) << saved;
  for (const std::string secret : {"Clear-Pw-7"}) {
    EXPECT_EQ(saved.find(secret), std::string::npos) << saved;
    EXPECT_EQ(run.Errors.find(secret), std::string::npos) << run.Errors;
  }
  EXPECT_EQ(run.Errors.find("Db-Pw-3"), std::string::npos) << run.Errors;
  struct stat st {};
  ASSERT_EQ(::stat(home.File("zorvdata/ZORVVoice.ini").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(VoiceWindow, OneProcessHoldsTheVoiceProgramWindowOrHeadless) {
  VoiceHome home;
  std::string error;
  ChildProcess window = ChildProcess::Start(home.Request({"dump Form1.windowTitle", "wait 60000"}), error);
  ASSERT_TRUE(window.started()) << error;
  ASSERT_NE(VoiceOutputUntil(window, "Form1.windowTitle=").find("SIP/Voice"), std::string::npos);

  const ProcessResult refused = RunProcess(home.Request({}, {BinPath("ScrivaneZORVVoice"), "--headless"}));
  EXPECT_EQ(refused.ExitCode, 1);
  EXPECT_NE(refused.Errors.find("The voice program is running already (process " + std::to_string(window.pid()) + ", "),
            std::string::npos)
      << refused.Errors;
  EXPECT_NE(refused.Errors.find(", window)"), std::string::npos) << refused.Errors;

  // ScrivaneZORVVoice on a desktop is the window: a second one in the
  // session brings up the first and ends with 0.
  const ProcessResult second = RunProcess(home.Request({"dump Form1.windowTitle"}, {BinPath("ScrivaneZORVVoice")}));
  EXPECT_EQ(second.ExitCode, 0) << second.Errors;
  EXPECT_EQ(second.Output, "") << "the second window never ran its script";

  ::kill(window.pid(), SIGKILL);
  window.Wait();
  const ProcessResult after =
      RunProcess(home.Request({"dump Form1.windowTitle", "quit"}, {BinPath("ScrivaneZORVVoice")}));
  EXPECT_EQ(after.ExitCode, 0) << after.Errors;
  EXPECT_NE(after.Output.find("Form1.windowTitle=Scrivane ZORV SIP/Voice extension"), std::string::npos)
      << after.Output << after.Errors;
}

TEST(VoiceWindow, SigtermEndsTheProgramAfterSavingItsSettings) {
  VoiceHome home;
  std::string error;
  ChildProcess window =
      ChildProcess::Start(home.Request({"set UserEdit someone", "dump UserEdit.text", "wait 60000"}), error);
  ASSERT_TRUE(window.started()) << error;
  ASSERT_NE(VoiceOutputUntil(window, "UserEdit.text=someone").find("UserEdit.text=someone"), std::string::npos);
  ::kill(window.pid(), SIGTERM);
  const ProcessResult ended = window.Wait();
  EXPECT_EQ(ended.ExitCode, 0) << ended.Errors;
  EXPECT_NE(ended.Errors.find("Voice program stopped"), std::string::npos) << ended.Errors;
  EXPECT_NE(ReadFile(home.File("zorvdata/ZORVVoice.ini")).find("UserEdit_Text=someone\r\n"), std::string::npos);
}

TEST(VoiceWindow, SpeechIsSavedAsTheChosenFileTypeOrTheFailureIsSaid) {
  VoiceHome home;
  struct Case {
    const char* Type;
    const char* Kind;  // what file(1) says
  } cases[] = {{"OGG", "Ogg data, Vorbis audio"}, {"AIFF", "AIFF audio"}, {"AU", "Sun/NeXT audio data"},
               {"MP3", "MPEG ADTS, layer III"},   {"WAV", "WAVE audio"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Type);
    const ProcessResult run = RunProcess(home.Request({
        std::string("select FileFormat ") + c.Type,
        "set SaveToFile " + home.File("spoken"),
        "set MessageText Your parcel has arrived",
        "click SaveMP3Btn",
        "quit",
    }));
    EXPECT_EQ(run.ExitCode, 0) << run.Output << run.Errors;
    EXPECT_EQ(run.Output, "");
    ProcessRequest file;
    file.Arguments = {"file", "-b", home.File(std::string("spoken.") + c.Type)};
    const std::string kind = RunProcess(file).Output;
    EXPECT_NE(kind.find(c.Kind), std::string::npos) << kind;
  }
  // Without ffmpeg WMA cannot be written: the reason is prompted.
  ProcessRequest request = home.Request({
      "select FileFormat WMA",
      "set SaveToFile " + home.File("spoken"),
      "click SaveMP3Btn",
      "quit",
  });
  request.Environment.push_back("PATH=" + home.File("no-programs"));
  const ProcessResult run = RunProcess(request);
  EXPECT_EQ(run.ExitCode, 0) << run.Errors;
  EXPECT_EQ(run.Output, "PROMPT error: Failed to save file\\r\\nThe encoder ffmpeg is not installed\n");
  EXPECT_FALSE(fs::exists(home.File("spoken.WMA")));
}

TEST(VoiceWindow, TheSmsTestLogsTheGatewaysAnswerAsPlainTextAndNoPassword) {
  TempFolder peerFolder;
  SmsGatewayPeer gateway(peerFolder.path());
  ASSERT_EQ(gateway.failure(), "");
  VoiceHome home;
  WriteFile(home.File("zorvdata/ZORVVoice.ini"),
            "[TForm1]\r\nSMShttp_Text=http://127.0.0.1:" + std::to_string(gateway.port()) +
                "/send?to=%smsnumber%&text=%smstext%&password=Sms-Pw-5\r\nSMSStatusOK_Text=OK\r\n"
                "SMSCountryCode_Text=31\r\nSMSTestMessageText_Lines=Test\r\n");
  const std::vector<std::string> script = {"page 4", "set Edit2 0612345678", "click SMSTestConnectionBtn",
                                           "dump RichEdit1.plainText", "quit"};
  gateway.Reply("OK\r\n");
  const ProcessResult ok = RunProcess(home.Request(script));
  EXPECT_EQ(ok.ExitCode, 0) << ok.Errors;
  // Success is an empty line, dated on standard error.
  EXPECT_TRUE(std::regex_search(ok.Errors, std::regex(R"(\d\d:\d\d:\d\d \n)"))) << ok.Errors;
  EXPECT_NE(gateway.Log().find("GET /send?to=0031612345678&text=Test&password=Sms-Pw-5"), std::string::npos);

  gateway.Reply("<b>Q</b> <a href=\"x\">no credit</a>\r\n");
  const ProcessResult refused = RunProcess(home.Request(script));
  EXPECT_EQ(refused.ExitCode, 0) << refused.Errors;
  const std::string answer = "<b>Q</b> <a href=\"x\">no credit</a>";
  EXPECT_NE(refused.Output.find("\\n" + answer), std::string::npos) << "shown as it came: " << refused.Output;
  EXPECT_NE(refused.Errors.find(" " + answer + "\n"), std::string::npos) << refused.Errors;
  for (const std::string& text : {ok.Output, ok.Errors, refused.Output, refused.Errors})
    EXPECT_EQ(text.find("Sms-Pw-5"), std::string::npos) << text;
}

// A job becomes a call to baresip through kamailio: the line shows it
// speaking, and the log says so in the window and on standard error.
TEST(VoiceWindow, AVoiceJobIsSpokenOnLineOne) {
  const std::string failure = voice::testing_network::EnterPrivateNetwork();
  if (!failure.empty()) GTEST_SKIP() << "no private network (" << failure << ")";
  const std::string peers = std::string(ZORV_SOURCE_DIR) + "/tests/peers/";
  TempFolder folder;
  ChildProcess kamailio = voice::testing_network::StartPeer(
      {"kamailio", "-f", peers + "kamailio/kamailio.cfg", "-DD", "-E", "-Y", folder.path(), "-w", folder.path()},
      "127.0.0.2", 5060);
  // baresip registered as 201, answering with silence.
  const std::string config = folder.file("baresip");
  fs::create_directories(config);
  fs::create_directories(folder.file("recordings"));
  ProcessRequest silence;
  silence.Arguments = {"sox", "-n", "-r", "8000", "-c", "1", "-b", "16", folder.file("silence.wav"), "trim", "0", "60"};
  ASSERT_EQ(RunProcess(silence).ExitCode, 0);
  std::string baresipConfig = ReadFile(peers + "baresip/config");
  for (const auto& [mark, value] : {std::pair<std::string, std::string>{"@SOURCE@", folder.file("silence.wav")},
                                    {"@RECORDINGS@", folder.file("recordings")}})
    for (std::size_t at; (at = baresipConfig.find(mark)) != std::string::npos;) baresipConfig.replace(at, mark.size(), value);
  WriteFile(config + "/config", baresipConfig);
  WriteFile(config + "/accounts", ReadFile(peers + "baresip/accounts"));
  ChildProcess baresip = voice::testing_network::StartPeer({"baresip", "-f", config}, "127.0.0.1", 5062);
  std::this_thread::sleep_for(500ms);

  VoiceHome home(folder.file("home"));
  WriteFile(home.File("zorvdata/ZORVVoice.ini"),
            "[TForm1]\r\nServerEdit_Text=127.0.0.2\r\nUserEdit_Text=100\r\nPasswordEdit_Text=Sip-Pw-1\r\n"
            "ConvertPlusVoice_Checked=False\r\nLocalPort_Value=5075\r\nSilenceTimeout_Position=1000\r\n");
  ASSERT_TRUE(WriteVoiceJobFile(home.File("zorvvoice/1-ScrivaneZORVThread01000001.txt"),
                                {"201", "en", "Your parcel is ready"}));
  const ProcessResult run = RunProcess(home.Request({
      "until lbl1.text=Speaking... 30000",
      "until lbl1.text=Idle 30000",
      "dump RichEdit1.plainText",
      "quit",
  }));
  baresip.Stop();
  EXPECT_EQ(run.ExitCode, 0) << run.Output << run.Errors;
  EXPECT_NE(run.Output.find("\\nSpeaking on line 1\\n"), std::string::npos) << run.Output;
  EXPECT_TRUE(std::regex_search(run.Errors, std::regex(R"(\d\d:\d\d:\d\d Speaking on line 1\n)"))) << run.Errors;
  EXPECT_EQ(run.Errors.find("Sip-Pw-1"), std::string::npos);
  const std::string saved = ReadFile(home.File("zorvdata/ZORVVoice.ini"));
  EXPECT_EQ(saved.find("Sip-Pw-1"), std::string::npos) << saved;
  struct stat st {};
  ASSERT_EQ(::stat(home.File("zorvdata/ZORVVoice.ini").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

}  // namespace
}  // namespace zorv::test
