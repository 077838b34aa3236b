#include "voice/sip/sip_account.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>

#include "common/files/file_lock.h"
#include "voice/sip/network_helpers.h"
#include "voice/sip/sip_id.h"

namespace zorv::voice {

SipAccount::SipAccount(std::string_view server, std::string_view user, std::string_view password,
                       std::string_view proxy, std::string_view stunServer, SipClock::time_point now) {
  fields_.Server = server;
  fields_.User = user;
  fields_.Password = password;
  fields_.Proxy = proxy;
  fields_.StunServer = stunServer;
  fields_.StateTime = now;
  fields_.CallId = NewSipId();
  fields_.FromTag = NewSipTag();
  fields_.Branch = "z9hG4bK" + fields_.CallId;
}

SipAccountFields SipAccount::Snapshot() const {
  auto guard = Lock();
  return fields_;
}

int SipAccount::RegistrationState() const {
  auto guard = Lock();
  return fields_.RegistrationState;
}

void SipAccount::SetExpires(int seconds) {
  auto guard = Lock();
  fields_.Expires = seconds;
}

void SipAccount::SetDisplayName(std::string_view name) {
  auto guard = Lock();
  fields_.DisplayName = name;
}

void SipAccount::SetServerAddress(std::string_view address) {
  auto guard = Lock();
  if (address == fields_.ServerAddress) return;
  fields_.ServerAddress = address;
  fields_.LocalAddress = LocalAddressForServer(address);
}

void SipAccount::ResolveServer() {
  auto guard = Lock();
  if (!fields_.ServerAddress.empty()) return;
  int port = 5060;
  const std::string host = SplitHostPort(fields_.Proxy.empty() ? fields_.Server : fields_.Proxy, port);
  fields_.ServerPort = port;
  SetServerAddress(LookupHostAddress(host));
  std::vector<SipPeerEndpoint> peers{{fields_.ServerAddress, port}};
  for (const std::string& name : {fields_.Server, fields_.Proxy}) {
    if (name.empty()) continue;
    int namePort = 5060;
    const std::string nameHost = SplitHostPort(name, namePort);
    for (std::string& address : LookupHostAddresses(nameHost)) {
      SipPeerEndpoint peer{std::move(address), namePort};
      if (std::find(peers.begin(), peers.end(), peer) == peers.end()) peers.push_back(std::move(peer));
    }
  }
  fields_.Peers = std::move(peers);
}

std::string SipAccount::StunTransactionId() const {
  auto guard = Lock();
  return fields_.CallId.size() >= 31 ? fields_.CallId.substr(15, 16) : std::string();
}

std::string LocalAddressForServer(std::string_view address) {
  std::string local;
  sockaddr_in server{};
  server.sin_family = AF_INET;
  server.sin_port = htons(5060);
  UniqueFd probe(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (probe.valid() && inet_pton(AF_INET, std::string(address).c_str(), &server.sin_addr) == 1 &&
      ::connect(probe.get(), reinterpret_cast<const sockaddr*>(&server), sizeof server) == 0) {
    sockaddr_in own{};
    socklen_t size = sizeof own;
    char text[INET_ADDRSTRLEN] = {};
    if (getsockname(probe.get(), reinterpret_cast<sockaddr*>(&own), &size) == 0 &&
        inet_ntop(AF_INET, &own.sin_addr, text, sizeof text) != nullptr)
      local = text;
  }
  if (local.empty() || local == "127.0.0.1" || local == "0.0.0.0") local = LocalHostAddress();
  return local;
}

void SipAccounts::Add(std::shared_ptr<SipAccount> account) {
  std::lock_guard guard(lock_);
  accounts_.push_back(std::move(account));
}

void SipAccounts::Remove(const std::shared_ptr<SipAccount>& account) {
  std::lock_guard guard(lock_);
  std::erase(accounts_, account);
}

void SipAccounts::Clear() {
  std::lock_guard guard(lock_);
  accounts_.clear();
}

std::size_t SipAccounts::Count() const {
  std::lock_guard guard(lock_);
  return accounts_.size();
}

std::shared_ptr<SipAccount> SipAccounts::Get(std::size_t index) const {
  std::lock_guard guard(lock_);
  return index < accounts_.size() ? accounts_[index] : nullptr;
}

std::shared_ptr<SipAccount> SipAccounts::FindFirst() const { return Get(0); }

std::shared_ptr<SipAccount> SipAccounts::FindById(std::string_view id) const {
  for (const auto& account : All()) {
    if (account->Snapshot().CallId == id || account->StunTransactionId() == id) return account;
  }
  return nullptr;
}

std::vector<std::shared_ptr<SipAccount>> SipAccounts::All() const {
  std::lock_guard guard(lock_);
  return accounts_;
}

}  // namespace zorv::voice
