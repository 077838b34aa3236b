#include "voice/program/voice_program.h"

#include <algorithm>
#include <ctime>
#include <exception>
#include <filesystem>
#include <random>

#include "common/folder_names.h"
#include "common/files/path_rules.h"
#include "common/files/settings_file_update.h"
#include "common/text/text_helpers.h"
#include "common/handover/voice_job_file.h"
#include "common/files/whole_file.h"
#include "platform/tts/voice_choice.h"
#include "voice/program/sms_via_http.h"
#include "voice/program/voice_numbers.h"

namespace zorv::voice {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

constexpr milliseconds kTimerInterval{1000};
constexpr milliseconds kWaitBeforeReading{500};
constexpr milliseconds kWaitBeforeMessage{1000};
constexpr int kRegistrationExpiry = 3000;
constexpr int kDialledSilenceTimeout = 200000;

std::string ErrorText(const std::exception& e) { return DefaultIfBlank(e.what(), "unknown error"); }

// "?-*.txt": a priority character, a dash, anything, ".txt".
bool IsVoiceJobName(const std::string& name) {
  return name.size() >= 6 && name[1] == '-' && EndsWithIgnoreCase(name, ".txt");
}

std::string TimeOfDay() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[16];
  std::strftime(text, sizeof text, "%H:%M:%S", &local);
  return text;
}

}  // namespace

VoiceProgram::VoiceProgram(VoiceProgramOptions options) : options_(std::move(options)) {
  voiceFolder_ = WithTrailingSlash(JoinPath(options_.ProgramFolder, names::ZorvVoice));
  settingsFile_ = JoinPath(JoinPath(options_.ProgramFolder, names::ZorvData), names::VoiceSettingsFileName);
}

void VoiceProgram::Log(const std::string& text) { options_.Log->Add(text); }

std::int64_t VoiceProgram::TickMs() const {
  return std::chrono::duration_cast<milliseconds>(options_.Now().time_since_epoch()).count();
}

void VoiceProgram::Start() {
  settings_ = ReadVoiceSettings(settingsFile_);
  // A password written by hand in the clear is stored scrambled at once.
  if (VoiceSettingsNeedProtection(settingsFile_) && !SaveSettings()) Log("Cannot protect " + settingsFile_);
  if (options_.LocaleDialCode) {
    if (Trim(settings_.VoiceCountryCode).empty()) settings_.VoiceCountryCode = options_.LocaleDialCode();
    if (Trim(settings_.SmsCountryCode).empty()) settings_.SmsCountryCode = options_.LocaleDialCode();
  }
  std::error_code ec;
  fs::create_directories(voiceFolder_, ec);
  RefreshLines();

  try {
    voices_ = options_.Speech->Voices();
    const std::string format = options_.Speech->FormatName();
    for (const tts::Voice& v : voices_)
      Log(TimeOfDay() + "." + v.Name + ", " + v.Identifier + ", " + format + ", " + v.Language);
  } catch (const std::exception& e) {
    Log("Speech: " + ErrorText(e));
  }
  selectedVoice_ = -1;
  for (std::size_t i = 0; i < voices_.size(); ++i)
    if (voices_[i].Name == settings_.Voice) {
      selectedVoice_ = static_cast<int>(i);
      break;
    }

  currentLine_ = 1;
  RefreshLines();
  options_.Phone->SetLocalPort(settings_.LocalPort);
  accountValues_ = {settings_.Server, settings_.User, settings_.Password, settings_.Stun, settings_.Proxy};
  try {
    options_.Phone->SetActive(true);
  } catch (const std::exception& e) {
    Log(ErrorText(e));
  }
  if (!accountValues_.Server.empty() && !accountValues_.User.empty()) GoOnline();
  const auto now = options_.Now();
  nextPoll_ = now + kTimerInterval;
  nextRefresh_ = now + kTimerInterval;
}

bool VoiceProgram::SaveSettings() {
  // Keys of others (a later version's, an administrator's) stay in the file.
  return UpdateSettingsFile(settingsFile_, kVoiceSettingsSection, VoiceSettingsLines(settings_)).empty();
}

void VoiceProgram::GoOnline() {
  try {
    if (!options_.Phone->Active()) options_.Phone->SetActive(true);
    const AccountValues& a = accountValues_;
    account_ = options_.Phone->AddAccount(a.Server, a.User, a.Password, a.Proxy, a.Stun);
    account_->SetExpires(kRegistrationExpiry);
    options_.Phone->RegisterAccount(account_);
  } catch (const std::exception& e) {
    Log(ErrorText(e));
  }
}

// ---- events and timers ----

void VoiceProgram::HandleEvent(PhoneEvent event) {
  if (wait_) {
    // A key while a message waits to start is dropped, as a key that
    // arrives while another key is handled.
    if (event.Kind == PhoneEventKind::Dtmf && wait_->BeforeMessage) return;
    heldEvents_.push_back(std::move(event));
    return;
  }
  Dispatch(event);
}

void VoiceProgram::Dispatch(const PhoneEvent& event) {
  switch (event.Kind) {
    case PhoneEventKind::Log:
      Log(event.Text);
      break;
    case PhoneEventKind::Invite:
      TakeIncomingCall(event.Call);
      break;
    case PhoneEventKind::InviteOk:
      CallAnswered(event.Call);
      break;
    case PhoneEventKind::Dtmf:
      ReactToKey(event.Call, event.Text);
      break;
    case PhoneEventKind::WavStopped:
      SpeechEnded(event.Call);
      break;
    case PhoneEventKind::Bye:
      CallEnded(event.Call);
      break;
    case PhoneEventKind::RegistrationOk:
      RegistrationSucceeded(event.Account);
      break;
    case PhoneEventKind::RegistrationBye:
      LoggedOff(event.Account);
      break;
  }
}

void VoiceProgram::WaitThen(milliseconds delay, bool beforeMessage, std::function<void()> then) {
  wait_ = Wait{options_.Now() + delay, std::move(then), beforeMessage};
}

void VoiceProgram::ReleaseHeldEvents() {
  while (!wait_ && !heldEvents_.empty()) {
    PhoneEvent event = std::move(heldEvents_.front());
    heldEvents_.pop_front();
    Dispatch(event);
  }
}

void VoiceProgram::RunDueTimers() {
  auto now = options_.Now();
  if (wait_) {
    if (now < wait_->Due) return;
    std::function<void()> then = std::move(wait_->Then);
    wait_.reset();
    then();
    ReleaseHeldEvents();
    if (wait_) return;
    now = options_.Now();
  }
  if (now >= nextRefresh_) {
    RefreshLines();
    nextRefresh_ = now + kTimerInterval;
  }
  if (registerAgainAt_ && now >= *registerAgainAt_) {
    registerAgainAt_.reset();
    if (!account_ && loggedOffAccount_) {
      account_ = std::move(loggedOffAccount_);
      try {
        options_.Phone->RegisterAccount(account_);
      } catch (const std::exception& e) {
        Log(ErrorText(e));
      }
    }
  }
  if (pollEnabled_ && now >= nextPoll_) PollVoiceJobs();
}

ProgramClock::time_point VoiceProgram::NextDue() const {
  if (wait_) return wait_->Due;
  auto due = std::min(nextRefresh_, pollEnabled_ ? nextPoll_ : ProgramClock::time_point::max());
  if (registerAgainAt_) due = std::min(due, *registerAgainAt_);
  return due;
}

// ---- voice jobs ----

std::optional<std::string> VoiceProgram::FirstVoiceJob() const {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(voiceFolder_, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (IsVoiceJobName(name) && it->is_regular_file(ec)) names.push_back(name);
  }
  if (names.empty()) return std::nullopt;
  // The priority digit leads the name: name order calls priority 1 first.
  return voiceFolder_ + *std::min_element(names.begin(), names.end());
}

void VoiceProgram::PollVoiceJobs() {
  pollEnabled_ = false;
  const int inUse = RefreshLines();
  const long long limit = ToIntDef(Trim(settings_.MaxNoOfLines), 1);
  std::optional<std::string> job;
  // Without a registered account a job stays in the folder until there is one.
  if (inUse < limit && account_ && registered_) job = FirstVoiceJob();
  auto reenable = [this] {
    pollEnabled_ = true;
    nextPoll_ = options_.Now() + kTimerInterval;
  };
  if (!job) {
    reenable();
    return;
  }
  WaitThen(kWaitBeforeReading, false, [this, path = *job, reenable] {
    TakeVoiceJob(path);
    reenable();
  });
}

void VoiceProgram::TakeVoiceJob(const std::string& path) {
  try {
    const auto content = ReadWholeFile(path);
    if (!content) return;  // stays, and is tried again at the next poll
    const VoiceJob job = ParseVoiceJobFile(*content);
    NumberToDial = job.Number;
    const int voice = tts::FindVoice(voices_, job.Voice);
    selectedVoice_ = voice >= 0 ? voice : (voices_.empty() ? -1 : 0);
    settings_.MessageText = job.Text;
    if (!RemoveFile(path)) return;
    DialNumber();
  } catch (const std::exception& e) {
    Log(ErrorText(e));
  }
}

// ---- dialling ----

std::string VoiceProgram::VoiceNumberToInternational(const std::string& number) const {
  return ToInternationalNumber(number, VoiceNumberRules(settings_));
}

std::string VoiceProgram::SmsNumberToInternational(const std::string& number) const {
  return ToInternationalNumber(number, SmsNumberRules(settings_));
}

std::string VoiceProgram::SpeakMessageToWav(int lineNumber) {
  VoiceLine& line = lines_[lineNumber];
  if (Trim(line.PendingMessage).empty()) line.PendingMessage = "No message!";
  static std::mt19937 random(static_cast<unsigned>(std::chrono::system_clock::now().time_since_epoch().count()));
  line.WavFile = voiceFolder_ + std::to_string(std::uniform_int_distribution<int>(0, 999999999)(random)) + ".wav";
  SpokenMessage message;
  message.Text = line.PendingMessage;
  message.Voice = selectedVoice_;
  message.Volume = 100 - settings_.Volume;
  message.Rate = -settings_.Rate;
  message.Pitch = -settings_.Pitch;
  try {
    options_.Speech->SpeakToWav(message, line.WavFile);
    return {};
  } catch (const std::exception& e) {
    return ErrorText(e);
  }
}

void VoiceProgram::DialNumber() {
  options_.Phone->StopRingTone();
  if (!account_) return;
  int lineNumber = currentLine_;
  if (lines_[lineNumber].Call) {
    lineNumber = lines_.FirstFreeLine();
    if (lineNumber < 0) return;
    currentLine_ = lineNumber;
  }
  VoiceLine& line = lines_[lineNumber];
  line.PendingMessage = settings_.MessageText;
  const std::string problem = SpeakMessageToWav(lineNumber);
  if (!problem.empty()) {
    // A call without its message would hold the line for nothing.
    Log("Cannot speak the message for " + NumberToDial + ": " + problem);
    RemoveFile(line.WavFile);
    line.WavFile.clear();
    line.PendingMessage.clear();
    return;
  }
  try {
    PhoneCallRef call = options_.Phone->MakeCall(account_, VoiceNumberToInternational(NumberToDial),
                                                 settings_.WaveInDevice, settings_.WaveOutDevice);
    line.Call = call;
    call->SetSilenceTimeout(kDialledSilenceTimeout);
    call->SetSilenceThreshold(settings_.SilenceThreshold);
    call->SetOutputEnabled(settings_.MuteOut ? 0 : 1);
    call->SetInputEnabled(settings_.MuteIn ? 0 : 1);
  } catch (const std::exception& e) {
    Log(ErrorText(e));
    RemoveFile(line.WavFile);
    line.WavFile.clear();
    line.PendingMessage.clear();
    return;
  }
  line.Status = "Dialing " + NumberToDial;
  Log("Dialing " + NumberToDial + " at line " + std::to_string(lineNumber));
}

void VoiceProgram::SelectLine(int lineNumber) {
  currentLine_ = lineNumber;
  options_.Phone->StopRingTone();
  if (PhoneCallRef call = lines_[lineNumber].Call) {
    try {
      if (call->State() == PhoneCall::kRinging && call->Incoming())
        options_.Phone->RejectCall(call);
      else
        options_.Phone->HangUp(call);
    } catch (const std::exception& e) {
      Log(ErrorText(e));
    }
  }
  RefreshLines();
}

int VoiceProgram::RefreshLines() {
  int count = 0;
  for (int n = 1; n <= kLineCount; ++n) {
    VoiceLine& line = lines_[n];
    const PhoneCallRef& call = line.Call;
    if (call) {
      const int wanted = n == currentLine_ ? 1 : 0;
      if (call->OutputEnabled() != wanted) call->SetOutputEnabled(wanted);
      if (call->InputEnabled() != wanted) call->SetInputEnabled(wanted);
    }
    if (n == currentLine_ && call && call->State() == PhoneCall::kConnected) {
      line.Blink = true;
      ++count;
    } else if (call && call->State() != PhoneCall::kIdle) {
      line.Blink = !line.Blink;
      ++count;
    } else {
      line.Blink = false;
    }
  }
  linesInUse_ = count;
  return count;
}

// ---- the message in a call ----

void VoiceProgram::PlayLineWav(int lineNumber, const PhoneCallRef& call, bool restart) {
  const VoiceLine& line = lines_[lineNumber];
  try {
    if (line.WavFile.empty() || !FileExists(line.WavFile))
      throw std::runtime_error("the spoken message is missing");
    if (restart) options_.Phone->StopWav(call);
    options_.Phone->PlayWav(call, line.WavFile);
  } catch (const std::exception& e) {
    // A call whose message cannot be played would stay up for nothing.
    Log("Cannot play the message on line " + std::to_string(lineNumber) + ": " + ErrorText(e));
    HangUpLineCall(call);
    throw;
  }
}

void VoiceProgram::StartMessage(int lineNumber, const PhoneCallRef& call) {
  try {
    PlayLineWav(lineNumber, call, false);
  } catch (const std::exception&) {
    lines_[lineNumber].PendingMessage.clear();
    return;
  }
  VoiceLine& line = lines_[lineNumber];
  line.PendingMessage.clear();
  line.Status = "Speaking...";
  Log("Speaking on line " + std::to_string(lineNumber));
}

void VoiceProgram::ReactToKey(const PhoneCallRef& call, const std::string& key) {
  const int lineNumber = lines_.LineOfCall(call);
  if (lineNumber < 0 || call->State() != PhoneCall::kConnected) return;
  if (!lines_[lineNumber].PendingMessage.empty()) {
    WaitThen(kWaitBeforeMessage, true, [this, lineNumber, call, key] {
      // The call may have ended meanwhile; its end is handled after this.
      if (lines_[lineNumber].Call != call || call->State() != PhoneCall::kConnected) return;
      StartMessage(lineNumber, call);
      FinishKey(lineNumber, call, key);
    });
    return;
  }
  FinishKey(lineNumber, call, key);
}

void VoiceProgram::FinishKey(int lineNumber, const PhoneCallRef& call, const std::string& key) {
  if (key == "s" || key == "S") return;  // the silence detector's signals
  Log("DTMF:" + key + " on line " + std::to_string(lineNumber) + " ID:" + call->SdpSessionId());
  VoiceLine& line = lines_[lineNumber];
  line.Digits += key;
  line.DtmfLabel = line.Digits;
  if (key == "1") {
    try {
      PlayLineWav(lineNumber, call, true);  // the message starts over
    } catch (const std::exception&) {
      // Logged where it failed, and the call is hung up.
    }
  }
  dtmfState_ += key;
}

void VoiceProgram::HangUpLineCall(const PhoneCallRef& call) {
  options_.Phone->StopRingTone();
  if (lines_.LineOfCall(call) > 0 && call->State() == PhoneCall::kConnected) {
    try {
      options_.Phone->HangUp(call);
    } catch (const std::exception& e) {
      Log(ErrorText(e));
    }
  }
}

void VoiceProgram::SpeechEnded(const PhoneCallRef& call) {
  const int lineNumber = lines_.LineOfCall(call);
  Log("WAVE STOPPED  on line " + std::to_string(lineNumber));
  if (lineNumber > 0 && call->State() == PhoneCall::kConnected) lines_[lineNumber].Status = "End of Speech";
  HangUpLineCall(call);
}

// ---- calls coming and going ----

void VoiceProgram::TakeIncomingCall(const PhoneCallRef& call) {
  const int lineNumber = lines_.FirstFreeLine();
  // The line the call takes; -1 when none is free.
  Log("INVITE on line " + std::to_string(lineNumber));
  if (lineNumber < 0) {
    try {
      options_.Phone->RejectCall(call);
    } catch (const std::exception& e) {
      Log(ErrorText(e));
    }
    Log("BUSY on line " + std::to_string(lineNumber) + " (maximum lines occupied)");
    return;
  }
  VoiceLine& line = lines_[lineNumber];
  line.Call = call;
  line.Status = "Invite...";
  options_.Phone->StopRingTone();
  options_.Phone->StartRingTone();
}

void VoiceProgram::CallAnswered(const PhoneCallRef& call) {
  Log("INVITE OK on line " + std::to_string(lines_.LineOfCall(call)));
  call->SetSilenceTimeout(settings_.SilenceTimeout);
  call->SetSilenceThreshold(settings_.SilenceThreshold);
  call->SetLastVoiceTime(TickMs());
  options_.Phone->StopRingTone();
}

void VoiceProgram::CallEnded(const PhoneCallRef& call) {
  const int lineNumber = lines_.LineOfCall(call);
  Log("Last status " + std::to_string(call->LastStatusCode()));
  Log("Opaque " + call->Opaque());
  Log("SilenceSec " + std::to_string(call->LastVoiceTime()));
  Log("BYE on line " + std::to_string(lineNumber));
  options_.Phone->StopRingTone();
  if (lineNumber > 0) {
    VoiceLine& line = lines_[lineNumber];
    line.Call.reset();
    line.Digits.clear();
    line.PendingMessage.clear();
    if (!line.WavFile.empty() && FileExists(line.WavFile)) RemoveFile(line.WavFile);
    line.WavFile.clear();
    line.Status = "Idle";
    line.DtmfLabel.clear();
  }
  RefreshLines();
}

void VoiceProgram::RegistrationSucceeded(const std::shared_ptr<SipAccount>& account) {
  Log("REGISTRATION OK");
  if (account && account == account_) registered_ = true;
}

void VoiceProgram::LoggedOff(const std::shared_ptr<SipAccount>& account) {
  Log("Logged Off");
  if (!account || account != account_) return;
  registered_ = false;
  loggedOffAccount_ = std::move(account_);
  account_.reset();
  registerAgainAt_ = options_.Now() + options_.RegisterAgainAfter;
}

// ---- SMS ----

std::string VoiceProgram::TestSms(const std::string& number) {
  const std::string result = SendSmsViaHttp(settings_.SmsHttp, number, settings_.SmsTestMessageText, settings_);
  Log(result);
  return result;
}

}  // namespace zorv::voice
