// The engine's events, queued from its threads and taken by the program on
// its main thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace zorv::voice {

class SipAccount;
class SipCall;

enum class SipEventKind {
  Log,                    // a text: every received datagram, and what the engine dropped
  RegistrationSucceeded,  // the account is registered
  RegistrationEnded,      // the registration ended or failed
  Invite,                 // an incoming INVITE is waiting for an answer
  CallEnded,              // the call's state became 0
  InviteOk,               // the 200 OK to our INVITE was processed
  Dtmf,                   // a key, or "s" (silence) and "S" (voice) of the silence detector
  WavStopped,             // the call's WAV audio has ended
};

struct SipEvent {
  SipEventKind Kind = SipEventKind::Log;
  std::string Text;
  std::shared_ptr<SipAccount> Account;
  std::shared_ptr<SipCall> Call;
};

class SipEventQueue {
 public:
  void Post(SipEvent event);
  // The oldest event, or nothing when none is waiting.
  std::optional<SipEvent> Take();
  // The oldest event, waiting up to `timeout` for one.
  std::optional<SipEvent> WaitFor(std::chrono::milliseconds timeout);

 private:
  std::mutex lock_;
  std::condition_variable posted_;
  std::deque<SipEvent> events_;
};

}  // namespace zorv::voice
