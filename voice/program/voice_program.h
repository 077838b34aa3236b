// The voice program: voice jobs left in zorvvoice/ become calls on up to
// eight lines; each call speaks its job's message at the callee's first
// reaction (a key, or the silence detector), logs the keys pressed and is
// hung up when the message has been spoken. Incoming calls ring on a free
// line and are never answered.
//
// Everything runs on one thread: the owner delivers the component's events
// (HandleEvent) and runs the timers (RunDueTimers) when NextDue() comes.
// The waits before reading a job (500 ms) and before playing a message
// (1000 ms) are timers: events that arrive meanwhile are held and handled
// after the wait, in their order, and further keys during the wait before a
// message are dropped.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/tts/espeak_engine.h"
#include "voice/media/message_speech.h"
#include "voice/program/voice_lines.h"
#include "voice/program/voice_log.h"
#include "voice/program/voice_phone.h"
#include "voice/program/voice_settings.h"

namespace zorv::voice {

using ProgramClock = std::chrono::steady_clock;

struct VoiceProgramOptions {
  std::string ProgramFolder;  // with a trailing '/'
  VoicePhone* Phone = nullptr;
  MessageSpeech* Speech = nullptr;
  VoiceLog* Log = nullptr;
  std::function<ProgramClock::time_point()> Now = [] { return ProgramClock::now(); };
  // The country code that fills blank country code settings.
  std::function<std::string()> LocaleDialCode;
  // After the account was logged off, it registers again this much later
  // (nobody is there to bring it online by hand).
  std::chrono::milliseconds RegisterAgainAfter = std::chrono::seconds(60);
};

class VoiceProgram {
 public:
  explicit VoiceProgram(VoiceProgramOptions options);

  // Start-up: the settings, the voices, the component activated on the
  // stored port, and the account brought online when server and user are set.
  void Start();
  // Writes the settings file.
  bool SaveSettings();

  void HandleEvent(PhoneEvent event);
  void RunDueTimers();
  ProgramClock::time_point NextDue() const;

  // Every second: take the first voice job when fewer lines than the limit
  // are in use and the account is registered.
  void PollVoiceJobs();
  // Every second and after the call events: the current line hears and
  // speaks, the others not; the lines in use counted and their glyphs blink.
  int RefreshLines();
  // Dials NumberToDial with MessageText on the current line, or on the first
  // free one when the current line holds a call.
  void DialNumber();
  // Makes `line` current and ends its call (a ringing one is rejected).
  void SelectLine(int line);
  // Activates the component when needed, adds the account and registers it.
  void GoOnline();
  // Sends the SMS test text to `number`; the result line is logged (empty
  // on success) and returned.
  std::string TestSms(const std::string& number);

  std::string VoiceNumberToInternational(const std::string& number) const;
  std::string SmsNumberToInternational(const std::string& number) const;

  VoiceSettings& Settings() { return settings_; }
  const VoiceLine& Line(int line) const { return lines_[line]; }
  int LineOfCall(const PhoneCallRef& call) const { return lines_.LineOfCall(call); }
  int CurrentLine() const { return currentLine_; }
  int LinesInUse() const { return linesInUse_; }
  bool Registered() const { return registered_; }
  const std::string& DtmfState() const { return dtmfState_; }
  const std::vector<tts::Voice>& Voices() const { return voices_; }
  // The chosen voice (cbVoices), -1 for none.
  int SelectedVoice() const { return selectedVoice_; }
  void SelectVoice(int index) { selectedVoice_ = index; }
  // The number field of the speech sheet.
  std::string NumberToDial;
  const std::string& VoiceFolder() const { return voiceFolder_; }
  const std::string& SettingsFile() const { return settingsFile_; }

 private:
  struct Wait {
    ProgramClock::time_point Due;
    std::function<void()> Then;
    bool BeforeMessage = false;
  };

  void Dispatch(const PhoneEvent& event);
  void WaitThen(std::chrono::milliseconds delay, bool beforeMessage, std::function<void()> then);
  void ReleaseHeldEvents();
  void Log(const std::string& text);

  void TakeVoiceJob(const std::string& path);
  std::optional<std::string> FirstVoiceJob() const;
  // The error text, empty when the message was spoken into the line's WAV.
  std::string SpeakMessageToWav(int line);
  void StartMessage(int line, const PhoneCallRef& call);
  void PlayLineWav(int line, const PhoneCallRef& call, bool restart);
  void HangUpLineCall(const PhoneCallRef& call);

  void TakeIncomingCall(const PhoneCallRef& call);
  void CallAnswered(const PhoneCallRef& call);
  void ReactToKey(const PhoneCallRef& call, const std::string& key);
  void FinishKey(int line, const PhoneCallRef& call, const std::string& key);
  void SpeechEnded(const PhoneCallRef& call);
  void CallEnded(const PhoneCallRef& call);
  void RegistrationSucceeded(const std::shared_ptr<SipAccount>& account);
  void LoggedOff(const std::shared_ptr<SipAccount>& account);
  std::int64_t TickMs() const;

  VoiceProgramOptions options_;
  std::string voiceFolder_;
  std::string settingsFile_;
  VoiceSettings settings_;
  VoiceLines lines_;
  int currentLine_ = 1;
  int linesInUse_ = 0;
  std::string dtmfState_;
  std::vector<tts::Voice> voices_;
  int selectedVoice_ = -1;

  // The account values taken at start-up; edits take effect at the next start.
  struct AccountValues {
    std::string Server, User, Password, Stun, Proxy;
  } accountValues_;
  std::shared_ptr<SipAccount> account_;
  std::shared_ptr<SipAccount> loggedOffAccount_;
  bool registered_ = false;
  std::optional<ProgramClock::time_point> registerAgainAt_;

  std::optional<Wait> wait_;
  std::deque<PhoneEvent> heldEvents_;
  bool pollEnabled_ = true;
  ProgramClock::time_point nextPoll_{};
  ProgramClock::time_point nextRefresh_{};
};

}  // namespace zorv::voice
