// The SIP engine: owns the SIP socket and the accounts, reads every received
// datagram, runs registration (with STUN and digest retries) and messaging,
// and hands its events to the program's queue.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "voice/sip_account.h"
#include "voice/sip_events.h"
#include "voice/sip_message.h"
#include "voice/udp_socket.h"

namespace zorv::voice {

// "not active", "Already active": an operation the engine's state forbids.
class SipEngineError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct SipEngineOptions {
  int LocalPort = 5060;  // 0: a port the system picks
  // Where events go; none: events are dropped (there is nobody to tell).
  std::shared_ptr<SipEventQueue> Events;
  // The engine's time, for the stamps of the accounts and their timeouts.
  std::function<SipClock::time_point()> Clock = [] { return SipClock::now(); };
  // Offered payload types, in order of preference.
  std::vector<int> Codecs{0, 8, 3};
  // Runs MaintainSipState every second while active.
  bool MaintainEverySecond = true;
};

class SipEngine {
 public:
  explicit SipEngine(SipEngineOptions options);
  SipEngine(const SipEngine&) = delete;
  SipEngine& operator=(const SipEngine&) = delete;
  // Deactivates first.
  ~SipEngine();

  void Log(std::string text);
  int NextCSeq();
  std::size_t CodecCount() const { return options_.Codecs.size(); }
  int CodecAt(std::size_t index) const { return options_.Codecs.at(index); }
  // The port of the next activation; while active, the port the socket is bound to.
  int LocalPort() const { return localPort_; }
  void SetLocalPort(int port) { localPort_ = port; }
  bool Active() const { return active_; }
  // Creates the socket (its errors reach the caller, the engine then counts
  // as active) or un-registers every registered account and closes it.
  void SetActive(bool active);

  std::shared_ptr<SipAccount> AddAccount(std::string_view server, std::string_view user, std::string_view password,
                                         std::string_view proxy, std::string_view stunServer);
  std::shared_ptr<SipAccount> FindAccountById(std::string_view id) const { return accounts_.FindById(id); }
  std::shared_ptr<SipAccount> FirstAccount() const { return accounts_.FindFirst(); }

  // Starts a registration: a STUN binding request first when the account
  // has a STUN server, else the REGISTER.
  void RegisterAccount(const std::shared_ptr<SipAccount>& account);
  void SendRegister(const std::shared_ptr<SipAccount>& account);
  void UnregisterAccount(const std::shared_ptr<SipAccount>& account);
  // A MESSAGE to `recipient` at the account's server; the text is kept for
  // one retry with credentials.
  void SendTextMessage(const std::shared_ptr<SipAccount>& account, std::string_view recipient, std::string_view text);
  // Sends through the socket; nothing while inactive.
  void SendDatagram(std::string_view bytes, std::string_view host, int port);

  // Repeats an unanswered STUN request as a REGISTER after 3 s, gives up an
  // unanswered REGISTER after 20 s, refreshes a registration after 600 s.
  void MaintainSipState();

  // The socket's receiver: one datagram from `address`:`port`.
  void ReceiveSipDatagram(const std::string& address, int port, std::string_view bytes);

 private:
  void Post(SipEventKind kind, std::shared_ptr<SipAccount> account, std::string text = {});
  SipClock::time_point Now() const { return options_.Clock(); }
  void RequireActive() const;
  // Sends to the account's server address and port.
  void SendToServer(const SipAccountFields& account, std::string_view text);
  // True when a datagram from `address`:`port` may be read as `message`.
  bool FromKnownPeer(const SipMessage& message, const std::string& address, int port) const;

  void ProcessSipMessage(const SipMessage& message);
  void ProcessStunReply(const SipMessage& message);
  void ProcessRegisterResponse(const SipMessage& message);
  void ProcessOptions(const SipMessage& message);
  void ProcessMessage(const SipMessage& message);
  void ProcessNotify(const SipMessage& message);

  void StartMaintenance();
  void StopMaintenance();

  SipEngineOptions options_;
  std::atomic<int> localPort_;
  std::atomic<bool> active_{false};
  std::atomic<int> cseq_{0};
  SipAccounts accounts_;

  std::mutex socketLock_;  // guards the pointer, not the socket's own work
  std::unique_ptr<UdpSocket> socket_;

  std::mutex maintenanceLock_;
  std::condition_variable maintenanceWake_;
  bool maintenanceStop_ = false;
  std::thread maintenance_;
};

}  // namespace zorv::voice
