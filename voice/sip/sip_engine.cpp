#include "voice/sip/sip_engine.h"

#include <algorithm>

#include "voice/sip/stun_binding.h"

namespace zorv::voice {

SipEngine::SipEngine(SipEngineOptions options) : options_(std::move(options)), localPort_(options_.LocalPort) {}

SipEngine::~SipEngine() {
  try {
    if (active_) SetActive(false);
  } catch (...) {
  }
}

void SipEngine::Log(std::string text) { Post(SipEventKind::Log, nullptr, std::move(text)); }

void SipEngine::Post(SipEventKind kind, std::shared_ptr<SipAccount> account, std::string text,
                     std::shared_ptr<SipCall> call) {
  if (options_.Events) options_.Events->Post({kind, std::move(text), std::move(account), std::move(call)});
}

int SipEngine::NextCSeq() { return ++cseq_; }

void SipEngine::RequireActive() const {
  if (!active_) throw SipEngineError("not active");
}

void SipEngine::SetActive(bool active) {
  if (active) {
    if (active_) throw SipEngineError("Already active");
    active_ = true;
    auto socket = std::make_unique<UdpSocket>(localPort_);
    localPort_ = socket->LocalPort();
    socket->SetReceiver(
        [this](const std::string& address, int port, std::string_view bytes) { ReceiveSipDatagram(address, port, bytes); });
    {
      std::lock_guard guard(socketLock_);
      socket_ = std::move(socket);
    }
    if (options_.MaintainEverySecond) StartMaintenance();
    return;
  }
  StopMaintenance();
  for (const auto& call : calls_.All()) {
    if (call->State() != kConnected) continue;
    try {
      HangUp(call);
    } catch (...) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  for (const auto& account : accounts_.All()) {
    if (account->RegistrationState() != kRegistered) continue;
    try {
      UnregisterAccount(account);
    } catch (...) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  accounts_.Clear();
  // Media ends with the engine, whoever still holds a call.
  for (const auto& call : calls_.All()) call->SetMedia(false);
  calls_.Clear();
  active_ = false;
  std::unique_ptr<UdpSocket> socket;
  {
    std::lock_guard guard(socketLock_);
    socket = std::move(socket_);
  }
  // Closed outside the lock: the receiving thread may be sending right now.
  socket.reset();
}

std::shared_ptr<SipAccount> SipEngine::AddAccount(std::string_view server, std::string_view user,
                                                  std::string_view password, std::string_view proxy,
                                                  std::string_view stunServer) {
  auto account = std::make_shared<SipAccount>(server, user, password, proxy, stunServer, Now());
  accounts_.Add(account);
  return account;
}

void SipEngine::SendDatagram(std::string_view bytes, std::string_view host, int port) {
  std::lock_guard guard(socketLock_);
  if (socket_) socket_->Send(bytes, host, port);
}

void SipEngine::SendToServer(const SipAccountFields& account, std::string_view text) {
  SendDatagram(text, account.ServerAddress, account.ServerPort);
}

bool SipEngine::FromKnownPeer(const SipMessage& message, const std::string& address, int port) const {
  const bool stun = message.CSeqMethod.empty();
  for (const auto& account : accounts_.All()) {
    auto guard = account->Lock();
    const SipAccountFields& f = account->Fields();
    if (stun) {
      if (f.StunAddress == address && port == kStunPort) return true;
    } else if (std::find(f.Peers.begin(), f.Peers.end(), SipPeerEndpoint{address, port}) != f.Peers.end()) {
      return true;
    }
  }
  return false;
}

void SipEngine::ReceiveSipDatagram(const std::string& address, int port, std::string_view bytes) {
  const SipMessage message(bytes);
  // Only the servers of the accounts, from their SIP ports, may speak to the
  // engine: anyone else, also another program on a server's host, could end
  // a registration or slip in a message.
  if (!FromKnownPeer(message, address, port)) {
    Log("Dropped a datagram from " + address + ":" + std::to_string(port) + ": not a server of an account");
    return;
  }
  ProcessSipMessage(message);
  Log(message.RawText);
}

void SipEngine::ProcessSipMessage(const SipMessage& message) {
  const std::string& method = message.CSeqMethod;
  if (method.empty()) {
    ProcessStunReply(message);
  } else if (method == "REGISTER") {
    ProcessRegisterResponse(message);
  } else if (method == "OPTIONS") {
    ProcessOptions(message);
  } else if (method == "MESSAGE") {
    ProcessMessage(message);
  } else if (method == "NOTIFY") {
    ProcessNotify(message);
  } else if (method == "INVITE") {
    ProcessInvite(message);
  } else if (method == "CANCEL") {
    ProcessCancel(message);
  } else if (method == "BYE") {
    ProcessBye(message);
  } else if (method == "INFO") {
    ProcessInfo(message);
  } else if (method == "REFER") {
    ProcessRefer(message);
  }
}

void SipEngine::MaintainSipState() {
  const auto now = Now();
  for (const auto& account : accounts_.All()) {
    auto guard = account->Lock();
    SipAccountFields& f = account->Fields();
    const auto age = now - f.StateTime;
    try {
      if (f.RegistrationState == kStunRequestSent && age > std::chrono::seconds(3)) {
        SendRegister(account);
      } else if ((f.RegistrationState == kRegisterSent || f.RegistrationState == kRegisterWithCredentialsSent ||
                  f.RegistrationState == kUnregisterSent) &&
                 age > std::chrono::seconds(20)) {
        f.RegistrationState = kNotRegistered;
        Post(SipEventKind::RegistrationEnded, account);
      } else if (f.RegistrationState == kRegistered && age > std::chrono::seconds(600)) {
        SendRegister(account);
      }
    } catch (const std::exception& e) {
      Log(e.what());
    }
  }
  // A call nobody answered or ended for two minutes is given up.
  for (const auto& call : calls_.All()) {
    const int state = call->State();
    if (state < kInviteSent || state > kRinging || now - call->CreatedAt() <= std::chrono::seconds(120)) continue;
    try {
      call->SetState(kCallIdle);
      EndCall(call);
    } catch (const std::exception& e) {
      Log(e.what());
    }
  }
}

void SipEngine::StartMaintenance() {
  {
    std::lock_guard guard(maintenanceLock_);
    maintenanceStop_ = false;
  }
  maintenance_ = std::thread([this] {
    std::unique_lock guard(maintenanceLock_);
    while (!maintenanceWake_.wait_for(guard, std::chrono::seconds(1), [this] { return maintenanceStop_; })) {
      guard.unlock();
      MaintainSipState();
      guard.lock();
    }
  });
}

void SipEngine::StopMaintenance() {
  {
    std::lock_guard guard(maintenanceLock_);
    maintenanceStop_ = true;
  }
  maintenanceWake_.notify_all();
  if (maintenance_.joinable()) maintenance_.join();
}

}  // namespace zorv::voice
