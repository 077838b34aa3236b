// Stand-ins for the SIP client and the speech engine, so that the voice
// program's lines, jobs and handlers run without a network or a voice.
#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "test_support.h"
#include "voice/media/message_speech.h"
#include "voice/program/voice_phone.h"

namespace zorv::voice::testing_fakes {

struct FakeCall : PhoneCall {
  int state = 1;
  bool incoming = false;
  std::string number;
  int silenceTimeout = 0, silenceThreshold = 0;
  std::int64_t lastVoiceTime = 0;
  int output = 1, input = 1;
  std::string sdpSessionId = "4321";
  int lastStatusCode = 200;
  std::string opaque = "op";

  int State() const override { return state; }
  bool Incoming() const override { return incoming; }
  void SetSilenceTimeout(int ms) override { silenceTimeout = ms; }
  void SetSilenceThreshold(int t) override { silenceThreshold = t; }
  std::int64_t LastVoiceTime() const override { return lastVoiceTime; }
  void SetLastVoiceTime(std::int64_t tick) override { lastVoiceTime = tick; }
  int OutputEnabled() const override { return output; }
  void SetOutputEnabled(int e) override { output = e; }
  int InputEnabled() const override { return input; }
  void SetInputEnabled(int e) override { input = e; }
  std::string SdpSessionId() const override { return sdpSessionId; }
  int LastStatusCode() const override { return lastStatusCode; }
  std::string Opaque() const override { return opaque; }
};

// Records every operation as a line of text ("MakeCall 0031...", "HangUp 1",
// "Reject 9", "PlayWav <file>", "StopWav", "Ring", "RingOff"); calls are
// numbered from 1 in the order they were made or came in.
class FakePhone : public VoicePhone {
 public:
  // Where a rejected call's end is reported before RejectCall returns.
  std::function<void(PhoneEvent)> Report;
  bool FailPlay = false;
  bool active = false;
  int localPort = 0;
  std::vector<std::string> actions;
  std::vector<std::shared_ptr<FakeCall>> calls;
  std::shared_ptr<SipAccount> account;  // the last one added

  bool Active() const override { return active; }
  void SetActive(bool a) override { active = a; }
  void SetLocalPort(int port) override { localPort = port; }
  std::shared_ptr<SipAccount> AddAccount(std::string_view server, std::string_view user, std::string_view password,
                                         std::string_view proxy, std::string_view stun) override {
    actions.push_back("AddAccount " + std::string(server) + " " + std::string(user));
    account = std::make_shared<SipAccount>(server, user, password, proxy, stun, SipClock::now());
    return account;
  }
  void RegisterAccount(const std::shared_ptr<SipAccount>&) override { actions.push_back("Register"); }
  PhoneCallRef MakeCall(const std::shared_ptr<SipAccount>&, std::string_view number, std::string_view,
                        std::string_view) override {
    auto call = std::make_shared<FakeCall>();
    call->number = std::string(number);
    calls.push_back(call);
    actions.push_back("MakeCall " + call->number);
    return call;
  }
  std::shared_ptr<FakeCall> Incoming() {
    auto call = std::make_shared<FakeCall>();
    call->incoming = true;
    call->state = PhoneCall::kRinging;
    calls.push_back(call);
    return call;
  }
  void HangUp(const PhoneCallRef& call) override { actions.push_back("HangUp " + Number(call)); }
  void RejectCall(const PhoneCallRef& call) override {
    actions.push_back("Reject " + Number(call));
    if (Report) Report({PhoneEventKind::Bye, call, nullptr, ""});
  }
  void PlayWav(const PhoneCallRef&, const std::string& wav) override {
    if (FailPlay) throw std::runtime_error("no such device");
    actions.push_back("PlayWav " + wav);
  }
  void StopWav(const PhoneCallRef&) override { actions.push_back("StopWav"); }
  void StartRingTone() override { actions.push_back("Ring"); }
  void StopRingTone() override {}

  int Count(const std::string& prefix) const {
    int n = 0;
    for (const std::string& a : actions) n += a.rfind(prefix, 0) == 0;
    return n;
  }
  std::string Number(const PhoneCallRef& call) const {
    for (std::size_t i = 0; i < calls.size(); ++i)
      if (calls[i] == call) return std::to_string(i + 1);
    return "?";
  }
};

// Voices "English" and "Dutch (Anna)"; a message is "spoken" as its text.
class FakeSpeech : public MessageSpeech {
 public:
  bool Fail = false;
  std::vector<SpokenMessage> spoken;

  std::vector<tts::Voice> Voices() override { return {{"English", "gmw/en", "en"}, {"Dutch (Anna)", "gmw/nl", "nl"}}; }
  std::string FormatName() override { return "8kHz 16Bit Mono"; }
  void SpeakToWav(const SpokenMessage& message, const std::string& path) override {
    if (Fail) throw std::runtime_error("espeak-ng cannot start");
    spoken.push_back(message);
    test::WriteFile(path, message.Text);
  }
};

}  // namespace zorv::voice::testing_fakes
