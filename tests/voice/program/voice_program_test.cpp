// The voice program against a stand-in SIP client: voice jobs and their
// order, the line limit, registration, incoming calls, the message in a
// call with its waits, and the log lines of each event.
#include "voice/program/voice_program.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/handover/voice_job_file.h"
#include "fake_voice_phone.h"
#include "test_support.h"

namespace zorv::voice {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_fakes::FakeCall;
using testing_fakes::FakePhone;
using testing_fakes::FakeSpeech;

class VoiceProgramTest : public testing::Test {
 protected:
  VoiceProgramTest() {
    phone.Report = [this](PhoneEvent e) { program->HandleEvent(std::move(e)); };
  }

  void Start(const std::function<void(VoiceSettings&)>& edit = {}) {
    VoiceSettings s;
    s.Server = "127.0.0.2";
    s.User = "zorv";
    s.Password = "s3cret";
    s.VoiceCountryCode = "31";
    if (edit) edit(s);
    ASSERT_TRUE(WriteVoiceSettings(folder.file("zorvdata/ZORVVoice.ini"), s));
    VoiceProgramOptions options;
    options.ProgramFolder = folder.path() + "/";
    options.Phone = &phone;
    options.Speech = &speech;
    options.Log = &log;
    options.Now = [this] { return now; };
    options.LocaleDialCode = [] { return "44"; };
    program = std::make_unique<VoiceProgram>(options);
    program->Start();
  }

  void Event(PhoneEventKind kind, const PhoneCallRef& call = nullptr, const std::string& text = "") {
    program->HandleEvent({kind, call, nullptr, text});
  }
  void Register() { program->HandleEvent({PhoneEventKind::RegistrationOk, nullptr, phone.account, ""}); }
  // Time passes in steps of 50 ms, the timers running as they come due.
  void Advance(std::chrono::milliseconds span) {
    for (auto passed = 0ms; passed < span; passed += 50ms) {
      now += 50ms;
      program->RunDueTimers();
    }
  }
  std::string Job(const std::string& name, const std::string& number, const std::string& voice = "en",
                  const std::string& text = "Your parcel has arrived") {
    const std::string path = folder.file("zorvvoice/" + name);
    EXPECT_TRUE(WriteVoiceJobFile(path, {number, voice, text}));
    return path;
  }
  std::string LogText() const {
    std::string text;
    for (const VoiceLogLine& l : log.Lines()) text += l.Text + "\n";
    return text;
  }
  // The log lines from the first one that starts with `from`.
  std::vector<std::string> LogFrom(const std::string& from) const {
    std::vector<std::string> lines;
    for (const VoiceLogLine& l : log.Lines())
      if (!lines.empty() || l.Text.rfind(from, 0) == 0) lines.push_back(l.Text);
    return lines;
  }
  std::shared_ptr<FakeCall> Call(int number) { return phone.calls.at(static_cast<std::size_t>(number - 1)); }
  // A call made for a job, answered.
  std::shared_ptr<FakeCall> AnsweredCall() {
    Job("1-ScrivaneZORVThread01000001.txt", "06 1234-5678");
    Advance(1600ms);
    EXPECT_EQ(phone.calls.size(), 1u) << LogText();
    auto call = Call(1);
    call->state = PhoneCall::kConnected;
    Event(PhoneEventKind::InviteOk, call);
    return call;
  }

  test::TempFolder folder;
  FakePhone phone;
  FakeSpeech speech;
  VoiceLog log;
  ProgramClock::time_point now{std::chrono::hours(1)};
  std::unique_ptr<VoiceProgram> program;
};

TEST_F(VoiceProgramTest, StartUpActivatesOnTheStoredPortAndGoesOnline) {
  Start([](VoiceSettings& s) {
    s.LocalPort = 5090;
    s.Voice = "Dutch (Anna)";
    s.SmsCountryCode = "";
  });
  EXPECT_TRUE(phone.active);
  EXPECT_EQ(phone.localPort, 5090);
  EXPECT_EQ(phone.actions, (std::vector<std::string>{"AddAccount 127.0.0.2 zorv", "Register"}));
  EXPECT_EQ(phone.account->Snapshot().Expires, 3000);
  EXPECT_EQ(program->SelectedVoice(), 1);
  // A blank country code comes from the locale; a set one stays.
  EXPECT_EQ(program->Settings().SmsCountryCode, "44");
  EXPECT_EQ(program->Settings().VoiceCountryCode, "31");
  // One line per voice: the time, ".", name, identifier, format, language.
  EXPECT_NE(LogText().find(".Dutch (Anna), gmw/nl, 8kHz 16Bit Mono, nl\n"), std::string::npos) << LogText();
  EXPECT_TRUE(fs::is_directory(program->VoiceFolder()));

  // Without server or user nobody registers.
  phone.actions.clear();
  Start([](VoiceSettings& s) { s.User = ""; });
  EXPECT_EQ(phone.actions, std::vector<std::string>{});
}

TEST_F(VoiceProgramTest, AJobWaitsForTheRegistrationThenBecomesACall) {
  Start();
  const std::string job = Job("1-ScrivaneZORVThread01000001.txt", "06 1234-5678", "anna", "");
  Advance(3000ms);
  EXPECT_TRUE(fs::exists(job)) << "taken while no account was registered";
  EXPECT_EQ(phone.Count("MakeCall"), 0);

  Register();
  EXPECT_TRUE(program->Registered());
  Advance(1000ms);
  // The job is read half a second after the poll found it.
  EXPECT_TRUE(fs::exists(job));
  Advance(600ms);
  EXPECT_FALSE(fs::exists(job));
  ASSERT_EQ(phone.calls.size(), 1u) << LogText();
  EXPECT_EQ(Call(1)->number, "+31612345678");
  EXPECT_EQ(Call(1)->silenceTimeout, 200000);
  EXPECT_EQ(Call(1)->silenceThreshold, 1800);
  // Muted on both sides as dialled.
  EXPECT_EQ(Call(1)->output, 0);
  EXPECT_EQ(Call(1)->input, 0);
  // The voice named in part, the empty message spoken as "No message!".
  ASSERT_EQ(speech.spoken.size(), 1u);
  EXPECT_EQ(speech.spoken[0].Text, "No message!");
  EXPECT_EQ(speech.spoken[0].Voice, 1);
  EXPECT_EQ(speech.spoken[0].Volume, 100);
  const VoiceLine& line = program->Line(1);
  EXPECT_EQ(line.Status, "Dialing 06 1234-5678");
  EXPECT_TRUE(fs::exists(line.WavFile));
  EXPECT_EQ(fs::path(line.WavFile).parent_path(), fs::path(program->VoiceFolder()).parent_path());
  EXPECT_NE(LogText().find("Dialing 06 1234-5678 at line 1\n"), std::string::npos) << LogText();

  // Logged off: jobs wait again, and the account registers again later.
  program->HandleEvent({PhoneEventKind::RegistrationBye, nullptr, phone.account, ""});
  EXPECT_FALSE(program->Registered());
  Job("2-ScrivaneZORVThread01000002.txt", "0612345679");
  Advance(5000ms);
  EXPECT_EQ(phone.calls.size(), 1u);
  Advance(60000ms);
  EXPECT_EQ(phone.Count("Register"), 2);
}

TEST_F(VoiceProgramTest, JobsAreTakenInNameOrderAndTheLineLimitHoldsTheRest) {
  Start();
  Register();
  Job("5-COM1000002.txt", "0612000005");
  Job("1-COM1000001.txt", "0612000001");
  Job("3-COM1000003.txt", "0612000003");
  Job("2-COM1000004.txt", "0612000002");
  // Not jobs: no dash second, or not ".txt".
  Job("12-COM1000009.txt", "0612000009");
  Job("1-COM1000009.tmp", "0612000009");
  Advance(10000ms);
  // The dialled calls are on their way (state 1): each counts as in use.
  ASSERT_EQ(phone.calls.size(), 3u) << LogText();
  EXPECT_EQ(Call(1)->number, "+31612000001");
  EXPECT_EQ(Call(2)->number, "+31612000002");
  EXPECT_EQ(Call(3)->number, "+31612000003");
  EXPECT_EQ(program->LinesInUse(), 3);
  EXPECT_TRUE(fs::exists(folder.file("zorvvoice/5-COM1000002.txt")));
  EXPECT_EQ(program->Line(2).Status, "Dialing 0612000002");

  // One call ends: its line is free and the next job takes it.
  Event(PhoneEventKind::Bye, Call(2));
  EXPECT_EQ(program->Line(2).Status, "Idle");
  Advance(2000ms);
  ASSERT_EQ(phone.calls.size(), 4u);
  EXPECT_EQ(Call(4)->number, "+31612000005");
  EXPECT_EQ(program->LineOfCall(Call(4)), 2);
  EXPECT_TRUE(fs::exists(folder.file("zorvvoice/12-COM1000009.txt")));

  // A manual dial is not held by the limit.
  program->NumberToDial = "0612000007";
  program->DialNumber();
  ASSERT_EQ(phone.calls.size(), 5u);
  EXPECT_EQ(program->LineOfCall(Call(5)), 4);
}

TEST_F(VoiceProgramTest, AnUnreadableLimitMeansOneLine) {
  Start([](VoiceSettings& s) { s.MaxNoOfLines = "many"; });
  Register();
  Job("1-COM1000001.txt", "0612000001");
  Job("1-COM1000002.txt", "0612000002");
  Advance(5000ms);
  EXPECT_EQ(phone.calls.size(), 1u);
}

TEST_F(VoiceProgramTest, EightLinesRingAndTheNinthCallerIsRejectedAsBusy) {
  Start();
  for (int i = 1; i <= 8; ++i) {
    Event(PhoneEventKind::Invite, phone.Incoming());
    EXPECT_EQ(program->Line(i).Status, "Invite...");
    EXPECT_EQ(program->LineOfCall(Call(i)), i);
  }
  EXPECT_EQ(phone.Count("Ring"), 8);
  EXPECT_EQ(program->RefreshLines(), 8);
  auto ninth = phone.Incoming();
  Event(PhoneEventKind::Invite, ninth);
  EXPECT_EQ(phone.actions.back(), "Reject 9");
  EXPECT_EQ(program->LineOfCall(ninth), -1);
  const std::string text = LogText();
  EXPECT_NE(text.find("INVITE on line 8\n"), std::string::npos) << text;
  EXPECT_NE(text.find("BUSY on line -1 (maximum lines occupied)\n"), std::string::npos) << text;

  // A click on a ringing line's button rejects its call; the line is free.
  program->SelectLine(7);
  EXPECT_EQ(program->CurrentLine(), 7);
  EXPECT_EQ(phone.actions.back(), "Reject 7");
  EXPECT_EQ(program->Line(7).Status, "Idle");
  EXPECT_NE(LogText().find("BYE on line 7\n"), std::string::npos);
  // The current line hears and speaks; the others do not.
  Event(PhoneEventKind::Invite, phone.Incoming());
  program->RefreshLines();
  EXPECT_EQ(Call(10)->output, 1);
  EXPECT_EQ(Call(10)->input, 1);
  EXPECT_EQ(Call(1)->output, 0);
  EXPECT_EQ(Call(1)->input, 0);
}

TEST_F(VoiceProgramTest, TheFirstKeyStartsTheMessageAfterASecondAndTheEndHangsUp) {
  Start();
  Register();
  auto call = AnsweredCall();
  EXPECT_EQ(call->silenceTimeout, 3000);
  EXPECT_EQ(call->silenceThreshold, 1800);
  EXPECT_NE(call->lastVoiceTime, 0);
  const std::string wav = program->Line(1).WavFile;

  Event(PhoneEventKind::Dtmf, call, "5");
  EXPECT_EQ(phone.Count("PlayWav"), 0);
  // Meanwhile: a further key is dropped, other events wait their turn.
  Event(PhoneEventKind::Dtmf, call, "7");
  Event(PhoneEventKind::Log, nullptr, "a log text from the engine");
  Advance(900ms);
  EXPECT_EQ(phone.Count("PlayWav"), 0);
  Advance(200ms);
  EXPECT_EQ(phone.actions.back(), "PlayWav " + wav);
  EXPECT_EQ(program->Line(1).Status, "Speaking...");
  EXPECT_EQ(program->Line(1).PendingMessage, "");
  EXPECT_EQ(LogFrom("Speaking on line 1"),
            (std::vector<std::string>{"Speaking on line 1", "DTMF:5 on line 1 ID:4321", "a log text from the engine"}));

  // "1" starts the message over at once; a later key only is logged.
  Event(PhoneEventKind::Dtmf, call, "1");
  EXPECT_EQ(std::vector<std::string>(phone.actions.end() - 2, phone.actions.end()),
            (std::vector<std::string>{"StopWav", "PlayWav " + wav}));
  Event(PhoneEventKind::Dtmf, call, "#");
  EXPECT_EQ(program->Line(1).DtmfLabel, "51#");
  EXPECT_EQ(program->DtmfState(), "51#");
  EXPECT_EQ(phone.Count("PlayWav"), 2);

  Event(PhoneEventKind::WavStopped, call);
  EXPECT_EQ(program->Line(1).Status, "End of Speech");
  EXPECT_EQ(phone.actions.back(), "HangUp 1");
  call->state = PhoneCall::kIdle;
  call->lastStatusCode = 200;
  Event(PhoneEventKind::Bye, call);
  EXPECT_EQ(LogFrom("WAVE STOPPED"), (std::vector<std::string>{"WAVE STOPPED  on line 1", "Last status 200", "Opaque op",
                                                               "SilenceSec " + std::to_string(call->lastVoiceTime),
                                                               "BYE on line 1"}));
  EXPECT_FALSE(fs::exists(wav));
  EXPECT_EQ(program->Line(1).Status, "Idle");
  EXPECT_EQ(program->Line(1).DtmfLabel, "");
  EXPECT_FALSE(program->Line(1).Call);
}

TEST_F(VoiceProgramTest, SilenceOrVoiceStartsTheMessageWithoutBeingLogged) {
  for (const std::string signal : {"s", "S"}) {
    SCOPED_TRACE(signal);
    log = VoiceLog();
    phone = FakePhone();
    phone.Report = [this](PhoneEvent e) { program->HandleEvent(std::move(e)); };
    Start();
    Register();
    auto call = AnsweredCall();
    Event(PhoneEventKind::Dtmf, call, signal);
    Advance(1100ms);
    EXPECT_EQ(phone.Count("PlayWav"), 1);
    EXPECT_EQ(LogText().find("DTMF:"), std::string::npos) << LogText();
    EXPECT_EQ(program->DtmfState(), "");
    // Once the message plays, signals change nothing.
    Event(PhoneEventKind::Dtmf, call, signal);
    EXPECT_EQ(phone.Count("PlayWav"), 1);
  }
}

TEST_F(VoiceProgramTest, ACallThatEndsWhileTheMessageWaitsIsNotPlayedInto) {
  Start();
  Register();
  auto call = AnsweredCall();
  Event(PhoneEventKind::Dtmf, call, "5");
  call->state = PhoneCall::kIdle;
  Event(PhoneEventKind::Bye, call);
  EXPECT_EQ(program->Line(1).Status, "Dialing 06 1234-5678") << "the end is handled after the wait";
  Advance(1100ms);
  EXPECT_EQ(program->Line(1).Status, "Idle");
  EXPECT_EQ(phone.Count("PlayWav"), 0);
}

TEST_F(VoiceProgramTest, AMessageThatCannotBeSpokenOrPlayedEndsTheCall) {
  Start();
  Register();
  speech.Fail = true;
  const std::string job = Job("1-COM1000001.txt", "0612345678");
  Advance(1600ms);
  EXPECT_FALSE(fs::exists(job));
  EXPECT_EQ(phone.Count("MakeCall"), 0) << "a call without its message was made";
  EXPECT_NE(LogText().find("Cannot speak the message for 0612345678: espeak-ng cannot start\n"), std::string::npos)
      << LogText();
  EXPECT_EQ(program->Line(1).WavFile, "");
  EXPECT_FALSE(program->Line(1).Call);

  speech.Fail = false;
  phone.FailPlay = true;
  auto call = AnsweredCall();
  Event(PhoneEventKind::Dtmf, call, "5");
  Advance(1100ms);
  EXPECT_EQ(phone.actions.back(), "HangUp 1");
  EXPECT_NE(LogText().find("Cannot play the message on line 1: no such device\n"), std::string::npos) << LogText();
  EXPECT_EQ(LogText().find("Speaking on line"), std::string::npos);
}

TEST_F(VoiceProgramTest, AnUnreadableJobStaysForTheNextPoll) {
  Start();
  Register();
  const std::string job = Job("1-COM1000001.txt", "0612345678");
  fs::permissions(job, fs::perms::none);
  if (test::ReadFile(job).size() > 0) GTEST_SKIP() << "running as root: every file can be read";
  Advance(3000ms);
  EXPECT_TRUE(fs::exists(job));
  EXPECT_EQ(phone.Count("MakeCall"), 0);
}

}  // namespace
}  // namespace zorv::voice
